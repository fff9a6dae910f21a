import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/detail"
import "qrc:/view/detail/micFx"
import "qrc:/view/common/PresetOrder.js" as PresetOrder
import "qrc:/view/common/Utf8.js" as Utf8

// Menu page 2: the voice changer presets of the mixer's microphone effect
// slots (two on the QK10, mixer blocks 0 and 1; one on the QK20), the SE or
// voice changer choice of the second (QK10) or only (QK20) effect button,
// the SE and echo levels, and the voice changer editor of each slot, whose
// OK stores the slot as its "Custom" preset.
ContentView {
    id: micFxView

    property bool notNextPreset: false
    // Set once the mixer's preset names were first read.
    property bool initMenuItem: false
    property bool completed: false
    // The QK10's second button is the SE button while FUNC2 is not 0.
    property bool func2Se: false
    readonly property bool qk20: Style.current.productID === ProductID.PID_QK20
    readonly property bool seChosen: qk20 ? effectChoice.effectIsSe : func2Se
    readonly property var voiceOrder: ["Soprano voice", "Alto voice", "Tenor voice", "Bass voice", "Radio voice",
                                       "Sing", "Custom 1", "Custom 2"]
    readonly property bool confirmationOpeneds: confirmationOpened || editor1.confirmationOpened
                                                || editor2.confirmationOpened
    readonly property var lists: [voice1List, voice2List]
    readonly property var editors: [editor1, editor2]
    readonly property var questions: [storeQuestion1, storeQuestion2]
    readonly property alias voice1List: voice1List
    readonly property alias voice2List: voice2List
    readonly property alias editor1: editor1
    readonly property alias editor2: editor2
    readonly property alias storeQuestion1: storeQuestion1
    readonly property alias storeQuestion2: storeQuestion2
    readonly property alias seLevel: seLevel
    readonly property alias echoLevel: echoLevel

    signal openSaveToPopup_Setting()

    name: "MIC EFFECT"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_MIC_FX
    pageConfirmationOpened: storeQuestion1.visible || storeQuestion2.visible || authoring.dialog.visible

    function slotCount() {
        return qk20 ? 1 : 2
    }

    // The mixer's preset of a block: its name (UTF-8 bytes) and attribute.
    function mixerName(block) {
        return Utf8.decode(presetNames.name(block))
    }

    function mixerType(block) {
        return Number(presetNames.type(block))
    }

    // The store's voice presets in the lists' order.
    function voicePresets() {
        return PresetOrder.named(GmPreset.presetList(GmPreset.PresetType_MicFx), voiceOrder)
    }

    // The QK20's one slot has no "Custom 2".
    function presetsOf(block, presets) {
        return block === 0 && qk20 ? presets.filter(preset => preset.key !== "Custom 2") : presets
    }

    function refreshLists() {
        const presets = voicePresets()
        for (let block = 0; block < 2; ++block)
            lists[block].refresh(presetsOf(block, presets))
        QKApplication.micFxVoicePresetList = presets
    }

    function buildLists() {
        const presets = voicePresets()
        for (let block = 0; block < 2; ++block)
            lists[block].build(presetsOf(block, presets))
        QKApplication.micFxVoicePresetList = presets
    }

    function publishCurrent() {
        QKApplication.micEffectVo1CurrentPreset = voice1List.currentName
        QKApplication.micEffectVo2CurrentPreset = voice2List.currentName
    }

    // The file goes into the block with its name, so the mixer reports it.
    function giveBlock(block, path) {
        presetNames.setName(path, block)
        fileAccessor.setPresetVoicePreset(path, block)
    }

    function turnVoice1On() {
        if (!voiceSwitch.checked)
            voiceSwitch.setValue(1)
    }

    function chooseVoiceRadio() {
        voiceRadio.buttonID.checked = true
        if (func2.value() !== 0)
            func2.setValue(0)
    }

    // A preset chosen in a slot's list goes to its block.
    function choose(block) {
        const list = lists[block]
        const path = list.path()
        if (path === "")
            return
        const editor = editors[block]
        if (editor.visible) {
            editor.path = path
            editor.openTerminationMessage()
        }
        if (!fileAccessor.setPresetVoicePreset(path, block))
            reportPresetNotLoaded(fileAccessor)
        publishCurrent()
        if (!initMenuItem || QKApplication.loadingPreset)
            return
        if (block === 0 && qk20)
            turnVoice1On()
        else if (block === 1 && !qk20 && !voiceRadio.buttonID.checked)
            chooseVoiceRadio()
    }

    // A preset named elsewhere (the Stream Deck) is chosen in its slot's
    // list; a name the list lacks is taken back.
    function followName(block, name) {
        const list = lists[block]
        if (name === list.currentName)
            return
        if (!list.selectName(name)) {
            publishCurrent()
            return
        }
        presetNames.setName(list.path(), block)
        choose(block)
    }

    // The lists show the presets the mixer's blocks hold. A user preset the
    // mixer names but no file has is written from the mixer's data; a name
    // the list lacks otherwise gives the block the list's first preset.
    function selectLoadPreset(overWrite) {
        buildLists()
        for (let block = 0; block < slotCount(); ++block) {
            const name = mixerName(block)
            if (name === "")
                continue
            const type = mixerType(block)
            const list = lists[block]
            const found = list.find(name, type)
            if (found >= 0) {
                if (overWrite && (name === "Custom 1" || name === "Custom 2"))
                    GmPreset.overwritePreset(list.pathAt(found), 1, block)
                list.currentIndex = found
            } else if (type === 2 && createFromMixer(block, name)) {
                presetNames.setName(list.path(), block)
            } else if (list.count > 0) {
                list.currentIndex = 0
                fileAccessor.setPresetVoicePreset(list.path(), block)
            }
        }
        publishCurrent()
        if (qk20)
            effectChoice.bindEffectButton()
    }

    // False when the new preset is not one the list shows.
    function createFromMixer(block, name) {
        GmPreset.createPreset(GmPreset.PresetType_MicFx, 1, block, name, false)
        buildLists()
        for (let other = 0; other < slotCount(); ++other)
            lists[other].selectName(mixerName(other))
        return lists[block].currentName === name
    }

    // The mixer's names can be read: a device is bound (without one the
    // accessor answers the number 0).
    function namesKnown() {
        return presetNames.name(0) !== 0
    }

    function followMixer() {
        selectLoadPreset(false)
        initMenuItem = true
    }

    function openEditor(block) {
        const editor = editors[block]
        editor.refreshValue()
        editor.path = lists[block].path()
        editor.open()
        if (block === 0) {
            turnVoice1On()
        } else if (initMenuItem) {
            chooseVoiceRadio()
            if (voiceOnf2.value() === 0)
                voiceOnf2.setValue(1)
        }
    }

    function editorOk(block) {
        if (notNextPreset)
            store(block)
        else
            questions[block].open()
    }

    // The block becomes its "Custom" preset, which both lists show; in the
    // authoring mode the preset the dialog names.
    function store(block) {
        if (authoring.on) {
            authoring.ask(lists[block].path(), lists[block].currentName, 1, block,
                          (name, vender) => GmPreset.saveCustomPreset(GmPreset.PresetType_MicFx, 1, block + 1, name, vender),
                          name => stored(block, name))
            return
        }
        GmPreset.saveCustomPreset(GmPreset.PresetType_MicFx, 1, block + 1)
        stored(block, "Custom " + (block + 1))
    }

    function stored(block, name) {
        editors[block].close()
        refreshLists()
        const list = lists[block]
        if (list.selectName(name))
            giveBlock(block, list.path())
        keepInStep(block)
        publishCurrent()
        functionAccessor.sendCheckDirty(2)
        continueClose(block)
    }

    // The other slot showing the stored preset takes its new data too.
    function keepInStep(block) {
        if (qk20)
            return
        const list = lists[block]
        const other = lists[1 - block]
        if (list.currentName === other.currentName && other.currentName === "Custom " + (block + 1))
            fileAccessor.setPresetVoicePreset(list.path(), 1 - block)
    }

    function storeAnswered(block, notNext) {
        notNextPreset = notNext
        store(block)
    }

    // The edit is undone: the block gets its chosen preset back.
    function editorCancel(block) {
        const path = lists[block].path()
        if (path !== "")
            fileAccessor.setPresetVoicePreset(path, block)
        continueClose(block)
    }

    function continueClose(block) {
        const editor = editors[block]
        if (!editor.closeApp)
            return
        editor.closeApp = false
        openSaveToPopup_Setting()
    }

    function showFunc2() {
        if (qk20)
            return
        func2Se = func2.value() !== 0
        const chosen = func2Se ? seRadio : voiceRadio
        chosen.buttonID.checked = true
        if (func2Se && editor2.visible)
            editor2.close()
    }

    function blockCommands() {
        QKApplication.blockMicEffectCommand = editor1.visible || editor2.visible
    }

    function closeSetting() {
        const editor = editors.find(open => open.visible)
        if (editor === undefined)
            return false
        editor.closeApp = true
        if (notNextPreset)
            editor.setOk()
        else
            editor.setCancel()
        return true
    }

    function terminate() {
        for (let block = 0; block < 2; ++block) {
            if (editors[block].visible && lists[block].path() !== "")
                fileAccessor.setPresetVoicePreset(lists[block].path(), block)
        }
    }

    function closeConfirmation() {
        initMenuItem = false
        for (let block = 0; block < 2; ++block) {
            lists[block].popup.close()
            editors[block].closeTerminationMessage()
            editors[block].close()
            questions[block].close()
        }
        authoring.dialog.close()
        closeMessage()
    }

    onDeActiveChanged: {
        if (deActive)
            deActive = false
    }
    // RESET discards the areas whose changed flag is set; of them this page
    // owns the microphone effects, bit 1 of the category.
    onPressedChanged: functionAccessor.sendDiscardConfig(dirtyFlag.value() << 1)
    Component.onCompleted: {
        refreshLists()
        publishCurrent()
        QKApplication.micFxSePresetList = seLevel.names.map(name => ({ key: name }))
        QKApplication.micFxEchoPresetList = echoLevel.names.map(name => ({ key: name }))
        showFunc2()
        completed = true
        if (namesKnown())
            followMixer()
    }

    PresetAuthoring {
        id: authoring
        objectName: "presetAuthoring"
    }

    FunctionAccessor { id: functionAccessor }
    FileAccessor { id: fileAccessor }

    PresetNameAccessor {
        id: presetNames
        paramID: PresetNameID.PARAM_PRESET_VOICE_NAME
        // Also while the page is made, before its lists hold their presets:
        // the page follows the mixer once it is complete.
        onNotifyParamIDChanged: {
            if (micFxView.completed)
                micFxView.followMixer()
        }
    }

    VXParameterAccessor {
        id: func2
        paramID: VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC2
        channelNo: 0
        onNotifyParamIDChanged: micFxView.showFunc2()
        onValueChanged: micFxView.showFunc2()
    }

    VXParameterAccessor {
        id: voiceOnf2
        paramID: VXParamID.PARAM_PRESET_VOICE_ONF2
        channelNo: 0
        onValueChanged: {
            if (value() === 0 && editor2.visible)
                editor2.openTerminationMessage()
        }
    }

    VXParameterAccessor {
        id: dirtyFlag
        paramID: VXParamID.PARAM_DIRTY_FLAG_MIC_FX
        channelNo: 0
    }

    Connections {
        target: QKApplication
        function onMicEffectVo1CurrentPresetChanged() {
            micFxView.followName(0, QKApplication.micEffectVo1CurrentPreset)
        }
        function onMicEffectVo2CurrentPresetChanged() {
            micFxView.followName(1, QKApplication.micEffectVo2CurrentPreset)
        }
    }

    FunctionBackFrameMixFx {
        objectName: "voice1Frame"
        y: 67
        visible: !micFxView.qk20
        title: "VOICE CHANGER 1"
        // Clear of the preset list beside the title.
        titleRoom: voice1List.x - 6 - x - titleX
        source: "qrc:/images/icon_presetvoice1.svg"
        iconWidth: 37
        iconHeight: 29
        toolTipOn: micFxView.toolTipOn
        toolTipText: qsTr("41000000")
    }

    // The rows of the voice changer and the SE, where the radios stand.
    FunctionBackFrameMixFx {
        id: voice2Frame
        objectName: "voice2Frame"

        readonly property real voiceRow: micFxView.qk20 ? 118 : 46
        readonly property real seRow: micFxView.qk20 ? 194 : 112

        y: micFxView.qk20 ? 68 : 208
        height: micFxView.qk20 ? 236 : 158
        twoTitle: true
        title: micFxView.qk20 ? "VOICE CHANGER" : "VOICE CHANGER 2"
        title2: "SE"
        // Clear of the QK20's voice switch and its label.
        title1X: micFxView.qk20 ? 185 : 171
        titleRoom: micFxView.qk20 ? 0 : voice2List.x - 6 - title1X
        title1Y: voiceRow - titleText.height / 2
        title2Y: seRow - titleText.height / 2
        selectTitle2: micFxView.seChosen
        source: "qrc:/images/icon_presetvoice2.svg"
        imageVisible: !micFxView.qk20
        toolTipOn: micFxView.toolTipOn
        toolTipText: micFxView.qk20 ? qsTr("42000100") : qsTr("42000000")
        toolTipText2: micFxView.qk20 ? qsTr("43000100") : qsTr("43000000")

        PresetDropdownList {
            id: voice2List
            objectName: "voice2List"
            x: 345
            y: 31
            visible: !micFxView.qk20
            onChosen: micFxView.choose(1)
        }

        ButtonGroup {
            id: func2Radios
        }
        GmRadioButtonEx {
            id: voiceRadio
            objectName: "func2VoiceRadio"
            x: 129
            y: 31
            visible: !micFxView.qk20
            buttonGroup: func2Radios
        }
        GmRadioButtonEx {
            id: seRadio
            objectName: "func2SeRadio"
            x: 129
            y: 97
            visible: !micFxView.qk20
            buttonGroup: func2Radios
        }
        Connections {
            target: voiceRadio.buttonID
            function onClicked() {
                func2.setValue(0)
            }
        }
        Connections {
            target: seRadio.buttonID
            function onClicked() {
                func2.setValue(1)
            }
        }

        MicEffectChoice {
            id: effectChoice
            objectName: "effectChoice"
            x: 18
            y: 15
            visible: micFxView.qk20
            voiceRadioY: 88
            seRadioY: 164
            labelX: 73
            labelY: 12
            labelState: "Bold18p"
            toolTipOn: micFxView.toolTipOn
        }

        EffectLevel {
            id: seLevel
            objectName: "seLevel"
            x: micFxView.qk20 ? 250 : 280
            y: voice2Frame.seRow - height / 2
            paramID: VXParamID.PARAM_SE_LEVEL
            downIcon: "qrc:/images/icon_SE_Level_down.svg"
            upIcon: "qrc:/images/icon_SE_Level_up.svg"
            names: ["Low", "Medium", "High"]
        }
    }

    PresetDropdownList {
        id: voice1List
        objectName: "voice1List"
        x: micFxView.qk20 ? 540 : 505
        y: micFxView.qk20 ? 170 : 108
        onChosen: micFxView.choose(0)
    }

    GmPushButton {
        objectName: "editButton1"
        x: micFxView.qk20 ? 704 : 682
        y: micFxView.qk20 ? 163 : 99
        width: 88
        height: 46
        text: "EDIT"
        onClicked: micFxView.openEditor(0)
    }

    GmPushButton {
        objectName: "editButton2"
        x: 682
        y: 230
        width: 88
        height: 46
        visible: !micFxView.qk20
        text: "EDIT"
        onClicked: micFxView.openEditor(1)
    }

    GmSwitch {
        id: voiceSwitch
        objectName: "voiceSwitch"
        x: 250
        y: 170
        visible: micFxView.qk20
        visibleOfflabel: false
        paramID: VXParamID.PARAM_PRESET_VOICE_ONF1
        channelNo: 0
        onCheckedChanged: {
            if (!checked && editor1.visible)
                editor1.openTerminationMessage()
        }
    }

    GmRoundButton {
        objectName: "seButton"
        x: 250
        y: 247
        mWidth: 54
        mHeight: 30
        myRadius: 5
        visible: micFxView.qk20
        paramID: VXParamID.PARAM_SE_ONF
        channelNo: 0
        source: "qrc:/images/icon_SE_push.svg"
        imageWidth: 24
        imageHeight: 24
        onOnValueChanged: effectChoice.effectButton.onValue = onValue
        Component.onCompleted: onRelease = true
    }

    FunctionBackFrameMixFx {
        id: echoFrame
        objectName: "echoFrame"
        y: micFxView.qk20 ? 342 : 396
        height: micFxView.qk20 ? 70 : 111
        title: "ECHO"
        title1X: voice2Frame.title1X
        source: "qrc:/images/icon_echo.svg"
        imageVisible: !micFxView.qk20
        toolTipOn: micFxView.toolTipOn
        toolTipText: micFxView.qk20 ? qsTr("44000100") : qsTr("44000000")

        GmRoundButton {
            objectName: "echoButton"
            x: 18
            y: 10
            mWidth: 50
            mHeight: 50
            visible: micFxView.qk20
            paramID: VXParamID.PARAM_ECHO_ONF
            channelNo: 0
            source: "qrc:/images/icon_echo.svg"
            imageWidth: 36
            imageHeight: 36
            imageX: 7
            imageY: 7
            Component.onCompleted: {
                onRelease = true
                withTimer = true
            }
        }

        EffectLevel {
            id: echoLevel
            objectName: "echoLevel"
            x: micFxView.qk20 ? 250 : 280
            y: (echoFrame.height - height) / 2
            paramID: VXParamID.PARAM_ECHO_TIME
            downIcon: "qrc:/images/icon_Echo_Level_down.svg"
            upIcon: "qrc:/images/icon_Echo_Level_up.svg"
            names: ["Short", "Middle", "Long"]
        }
    }

    // The editor and the store question of one slot.
    component Editor: VoiceChangerPopup {
        required property int block
        xScale: micFxView.xScale
        messageId: qsTr("15300007").arg(micFxView.name)
        childrenClose: true
        onOkChanged: micFxView.editorOk(block)
        onCancelChanged: micFxView.editorCancel(block)
        onTerminationChanged: fileAccessor.setPresetVoicePreset(path, block)
        onWillCloseChanged: micFxView.continueClose(block)
        onVisibleChanged: micFxView.blockCommands()
    }

    component StoreQuestion: SaveMessagePopup {
        required property int block
        specified: 2
        buttons: 1
        cButtonText: "CANCEL"
        rButtonText: "OK"
        defaultFocus: 2
        notNext: micFxView.notNextPreset
        onClickedRbuttonChanged: micFxView.storeAnswered(block, getCheckBox().checked)
    }

    Editor {
        id: editor1
        objectName: "editor1"
        block: 0
        channelNo: 0
        title: micFxView.qk20 ? "VOICE CHANGER SETTINGS" : "VOICE CHANGER 1 SETTINGS"
        iconSource: "qrc:/images/icon_presetvoice1.svg"
    }

    Editor {
        id: editor2
        objectName: "editor2"
        block: 1
        channelNo: 1
        title: "VOICE CHANGER 2 SETTINGS"
        iconSource: "qrc:/images/icon_presetvoice2.svg"
        iconWidth: 28
        iconHeight: 28
    }

    StoreQuestion {
        id: storeQuestion1
        objectName: "storeQuestion1"
        block: 0
        upperText: qsTr("15300015")
    }

    StoreQuestion {
        id: storeQuestion2
        objectName: "storeQuestion2"
        block: 1
        upperText: qsTr("15300016")
    }
}
