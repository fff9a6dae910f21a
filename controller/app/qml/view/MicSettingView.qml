import QtQuick
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/detail"
import "qrc:/view/common/PresetOrder.js" as PresetOrder
import "qrc:/view/common/Utf8.js" as Utf8

// Menu page 1: the microphone channel's gate, compressor, EQ and limiter,
// the microphone EQ presets with their editor, and the input and output
// meters.
ContentView {
    id: micView

    enum PresetType { NoType, VenderType, UserType }

    readonly property bool qk20: Style.current.productID === ProductID.PID_QK20
    // The store question's do-not-show-again choice; the shell keeps it.
    property bool notNextPreset: false
    readonly property bool confirmationOpeneds: confirmationOpened
    readonly property bool eqOn: eqSwitch.checked
    // The presets shown, in this order; others are not shown.
    readonly property var presetNames: ["Headset Mic.", "Dynamic Mic.", "Condenser Mic.", "Custom"]
    // Set while the list shows what the mixer holds already: the entry made
    // current then loads nothing into the mixer.
    property bool showingMixerPreset: false
    // Set while the model is read anew: the index changes on the way are
    // no choice.
    property bool rebuilding: false
    // The page is made: from then on the mixer's binding selects its preset.
    property bool completed: false
    readonly property alias presetList: presetList
    readonly property alias editor: editor
    readonly property alias storeQuestion: storeQuestion

    signal openSaveToPopup_Setting()

    name: "MIC SETTINGS"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_MIC
    pageConfirmationOpened: storeQuestion.visible || editor.confirmationOpened || authoring.dialog.visible

    function selectedEntry() {
        return presetList.entryAt(presetList.currentIndex)
    }

    // Read anew from the folders; the model changes only when the files do,
    // so the current entry stays.
    function appendMenuItem() {
        const listed = PresetOrder.named(GmPreset.presetList(GmPreset.PresetType_MicInput), presetNames)
        QKApplication.micSettingsPresetList = listed
        rebuilding = true
        presetList.refresh(listed)
        rebuilding = false
    }

    // The list's current entry changed.
    function choose() {
        const entry = selectedEntry()
        if (rebuilding || !completed || entry === null)
            return
        if (!showingMixerPreset) {
            if (editor.opened) {
                editor.path = entry.path
                editor.openTerminationMessage()
            }
            if (!fileAccessor.setMicEqPreset(entry.path))
                reportPresetNotLoaded(fileAccessor)
        }
        QKApplication.micSettingsCurrentPreset = entry.name
        if (!showingMixerPreset && !QKApplication.loadingPreset && !eqOn)
            eqSwitch.setValue(1)
    }

    // The entry becomes current without loading it into the mixer.
    function showEntry(index) {
        showingMixerPreset = true
        presetList.currentIndex = index
        showingMixerPreset = false
        const entry = presetList.entryAt(index)
        if (entry !== null)
            QKApplication.micSettingsCurrentPreset = entry.name
    }

    function sendEntry(entry) {
        if (entry !== null)
            fileAccessor.setMicEqPreset(entry.path)
    }

    // The entry of that name becomes current with the mixer naming it and
    // holding its data; false when no entry has the name.
    function selectMenu(name) {
        const index = presetList.find(name)
        if (index === -1)
            return false
        presetNameAccessor.setName(presetList.entryAt(index).path, 0)
        if (presetList.currentIndex === index)
            choose()
        else
            presetList.currentIndex = index
        return true
    }

    // The name the mixer reports for its EQ; the bytes reach QML as an
    // ArrayBuffer, nothing (0) without a mixer.
    function mixerPresetName() {
        return Utf8.decode(presetNameAccessor.name(0))
    }

    function selectLoadPreset(overWrite) {
        const name = mixerPresetName()
        if (name === "")
            return
        const type = presetNameAccessor.type(0)
        let index = presetList.find(name, type)
        if (index !== -1) {
            if (overWrite === true && name === "Custom")
                GmPreset.overwritePreset(presetList.entryAt(index).path, 0)
            showEntry(index)
            return
        }
        if (type === MicSettingView.PresetType.UserType) {
            GmPreset.createPreset(GmPreset.PresetType_MicInput, 1, 0, name, false)
            appendMenuItem()
            index = presetList.find(name, type)
            if (index !== -1) {
                presetNameAccessor.setName(presetList.entryAt(index).path, 0)
                showEntry(index)
                return
            }
        }
        // Named after nothing the list holds: the mixer takes the first entry.
        if (presetList.count === 0)
            return
        showEntry(0)
        sendEntry(presetList.entryAt(0))
    }

    function followStreamDeck() {
        const name = QKApplication.micSettingsCurrentPreset
        const current = selectedEntry()
        if (name === "" || (current !== null && name === current.name))
            return
        if (!selectMenu(name))
            QKApplication.micSettingsCurrentPreset = current !== null ? current.name : ""
    }

    function openEditor() {
        if (!eqOn)
            eqSwitch.setValue(1)
        const entry = selectedEntry()
        editor.path = entry !== null ? entry.path : ""
        editor.initialize()
        editor.open()
    }

    // The application's close waits for the editor's answer.
    function continueClose() {
        if (!editor.closeApp)
            return
        editor.closeApp = false
        openSaveToPopup_Setting()
    }

    // The mixer's EQ becomes the preset "Custom", which the mixer then names;
    // in the authoring mode the preset the dialog names.
    function storeCustom() {
        if (authoring.on) {
            const entry = selectedEntry()
            authoring.ask(entry !== null ? entry.path : "", entry !== null ? entry.name : "Custom", 0, 0,
                          (name, vender) => GmPreset.saveCustomPreset(GmPreset.PresetType_MicInput, 1, 0, name, vender),
                          stored)
            return
        }
        GmPreset.saveCustomPreset(GmPreset.PresetType_MicInput, 1, 0)
        stored("Custom")
    }

    function stored(name) {
        editor.close()
        appendMenuItem()
        selectMenu(name)
        functionAccessor.sendCheckDirty(1)
        continueClose()
    }

    function editorOk() {
        if (notNextPreset)
            storeCustom()
        else
            storeQuestion.open()
    }

    function editorCancel() {
        if (presetList.count > 0) {
            if (presetList.currentIndex === -1)
                showEntry(0)
            sendEntry(selectedEntry())
        }
        continueClose()
    }

    function closeSetting() {
        if (!editor.opened)
            return false
        editor.closeApp = true
        if (notNextPreset)
            editor.setOk()
        else
            editor.setCancel()
        return true
    }

    function terminate() {
        if (editor.opened)
            sendEntry(selectedEntry())
    }

    function closeConfirmation() {
        presetList.popup.close()
        storeQuestion.close()
        authoring.dialog.close()
        editor.close()
        closeMessage()
    }

    // On the shell's meter tick. A page off screen leaves its bars as they
    // are, and brings them up to date when it shows again.
    function updateMeter() {
        if (!visible)
            return
        inputMeter.updateValue()
        outputMeter.updateValue()
    }

    onVisibleChanged: updateMeter()

    // RESET discards the areas whose changed flag is set; of them this page
    // owns the microphone, bit 0 of the category.
    onPressedChanged: functionAccessor.sendDiscardConfig(dirtyMic.value() << 0)
    // The page keeps its own mark; the editor's is a pulse.
    onDeActiveChanged: {
        if (deActive)
            editor.deActive = true
    }
    Component.onCompleted: {
        appendMenuItem()
        completed = true
        selectLoadPreset(false)
    }

    FunctionAccessor { id: functionAccessor }
    FileAccessor { id: fileAccessor }

    PresetNameAccessor {
        id: presetNameAccessor
        paramID: PresetNameID.PARAM_MIC_EQ_NAME
        // Also while the page is made, before its list holds the presets.
        onNotifyParamIDChanged: {
            if (micView.completed)
                micView.selectLoadPreset(false)
        }
    }

    VXParameterAccessor {
        id: dirtyMic
        paramID: VXParamID.PARAM_DIRTY_FLAG_MIC
        channelNo: 0
    }

    Connections {
        target: QKApplication
        function onMicSettingsCurrentPresetChanged() {
            micView.followStreamDeck()
        }
    }


    // A frame with a switch and the level it enables.
    component LevelFrame: FunctionBackFrame {
        id: levelFrame

        property alias switchParamID: levelSwitch.paramID
        property alias levelParamID: level.paramID

        slider100back: true
        toolTipOn: micView.toolTipOn

        GmSwitch {
            id: levelSwitch
            objectName: "switch"
            x: 188
            y: 21
            channelNo: 0
        }

        GmEditedSlider {
            id: level
            objectName: "level"
            channelNo: 0
            sliderX: 319
            sliderY: 22
            textType: true
            lineOn: true
            enableFlag: levelSwitch.checked
        }
    }

    Column {
        x: 160
        y: 68
        spacing: 18

        LevelFrame {
            objectName: "gateFrame"
            title: "GATE"
            toolTipText: qsTr("31000000")
            switchParamID: VXParamID.PARAM_MIC_GATE_ONF
            levelParamID: VXParamID.PARAM_MIC_GATE_LEVEL
        }

        LevelFrame {
            objectName: "compFrame"
            title: "COMP"
            toolTipText: qsTr("32000000")
            switchParamID: VXParamID.PARAM_MIC_COMP_ONF
            levelParamID: VXParamID.PARAM_MIC_COMP_LEVEL
        }

        FunctionBackFrame {
            objectName: "eqFrame"
            title: "EQ"
            toolTipOn: micView.toolTipOn
            toolTipText: qsTr("33000000")

            GmSwitch {
                id: eqSwitch
                objectName: "eqSwitch"
                x: 188
                y: 21
                paramID: VXParamID.PARAM_MIC_EQ_ONF
                channelNo: 0
                onCheckedChanged: {
                    if (!checked && editor.opened)
                        editor.openTerminationMessage()
                }
            }

            PresetDropdownList {
                id: presetList
                objectName: "presetList"
                x: 329
                y: 21
                onCurrentIndexChanged: micView.choose()
            }
        }

        LevelFrame {
            objectName: "limiterFrame"
            title: "LIMITER"
            toolTipText: qsTr("34000000")
            switchParamID: VXParamID.PARAM_MIC_LIMITER_ONF
            levelParamID: VXParamID.PARAM_MIC_LIMITER_LEVEL
        }

        FunctionBackFrame {
            objectName: "meterFrame"
            color: Style.current.meterfuncBackColor
            border.width: 0

            component LevelLabel: GmToolTipText {
                x: 30
                state: "Bold18p"
                color: "#e6e6e6"
                toolTipOn: micView.toolTipOn
            }

            LevelLabel {
                objectName: "micLevelLabel"
                y: 6
                text: "MIC LEVEL"
                toolTipText: micView.qk20 ? qsTr("35150000") : qsTr("35100000")
            }
            LevelLabel {
                objectName: "outLevelLabel"
                y: 37
                text: "OUT LEVEL"
                toolTipText: qsTr("35200000")
            }

            Repeater {
                model: [{ x: 215, text: "LOW" }, { x: 426, text: "OK" }, { x: 577, text: "OVER" }]
                delegate: GmText {
                    required property var modelData
                    objectName: "zone" + modelData.text
                    x: modelData.x
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    state: "Bold12p"
                    color: "#b3b3b3"
                    text: modelData.text
                }
            }

            // Between the meters, three dots at each zone border.
            Repeater {
                model: [298, 569].reduce((dots, x) => dots.concat([24, 32, 40].map(y => ({ x: x, y: y }))), [])
                delegate: Rectangle {
                    required property var modelData
                    x: modelData.x
                    y: modelData.y
                    width: 5
                    height: 5
                    radius: 2.5
                    color: "#666666"
                }
            }

            GmMeter {
                id: inputMeter
                objectName: "inputMeter"
                mX: 156
                mY: 16
                paramID: VXMeterID.PARAM_MIC_INPUT
                channelNo: 0
            }
            GmMeter {
                id: outputMeter
                objectName: "outputMeter"
                mX: 156
                mY: 48
                paramID: VXMeterID.PARAM_MIC_OUTPUT
                channelNo: 0
            }
        }
    }

    GmPushButton {
        objectName: "editButton"
        x: 706
        y: 257
        width: 90
        height: 46
        text: "EDIT"
        onClicked: micView.openEditor()
    }

    MicEqSettingView {
        id: editor
        objectName: "editor"
        source: micView.backImage
        xScale: micView.xScale
        title: "MIC EQ"
        childrenClose: true
        messageId: qsTr("15300007").arg(micView.name)
        onOpenedChanged: QKApplication.blockMicSettingsCommand = opened
        onOkChanged: micView.editorOk()
        onCancelChanged: micView.editorCancel()
        onTerminationChanged: fileAccessor.setMicEqPreset(path)
        onWillCloseChanged: micView.continueClose()
    }

    PresetAuthoring {
        id: authoring
        objectName: "presetAuthoring"
    }

    SaveMessagePopup {
        id: storeQuestion
        objectName: "storeQuestion"
        specified: 2
        buttons: 1
        upperText: qsTr("15300000")
        cButtonText: "CANCEL"
        rButtonText: "OK"
        defaultFocus: 2
        notNext: micView.notNextPreset
        onClickedRbuttonChanged: {
            micView.notNextPreset = getCheckBox().checked
            close()
            micView.storeCustom()
        }
    }
}
