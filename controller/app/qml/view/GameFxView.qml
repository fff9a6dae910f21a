import QtQuick
import Qt.labs.settings
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/detail"
import "qrc:/view/detail/preset"
import "qrc:/view/common/Utf8.js" as Utf8

// Menu page 3: which game effect slot is on and its preset, the factory and
// the user presets that go to the active slot, the editor of a slot's
// settings that saves them as a user preset, and the edit list of the user
// presets. The mixer's preset names tell which preset each slot holds.
ContentView {
    id: gameFxView

    property string presetA: ""
    property string presetB: ""
    property string presetC: ""
    property string currentPresetName: ""
    property bool selectedFx: false
    // The preset list's edit mode, -1 none.
    property int editIndex: editListMenu.selectIndex
    property bool restoring: false
    property bool completeSetting: false

    readonly property string presetPass: "/Velmor/QK/Presets/01 Game Effect"
    readonly property bool qk20: Style.current.productID === ProductID.PID_QK20
    readonly property var factoryOrder: ["Engage-M", "Engage-C", "Engage-R", "Search", "Dramatic", "Immersive",
                                         "Arena", "Music", "Relax"]
    readonly property var slots: [slotA, slotB, slotC]
    property var slotStates: [false, false, false]
    property string presetTitle: ""
    // The "+" button switched slot A on for the new preset it opens.
    property bool plusSwitchedOn: false
    // The slot the editor edits, -1 none.
    property int editChannel: -1
    property bool controllersSet: false
    // The slots report their binding while the page is still being made;
    // it reads them once it is complete.
    property bool completed: false
    // Set while the page itself publishes the current preset.
    property bool publishing: false
    readonly property alias editor: editor
    readonly property alias venderGrid: venderGrid
    readonly property alias userGrid: userGrid
    readonly property alias editListMenu: editListMenu
    readonly property alias actions: actions
    readonly property alias store: settings

    signal openSaveToPopup_Setting()

    name: "GAME EFFECT"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_GAME_FX
    pageConfirmationOpened: actions.confirmationOpened || editor.confirmationOpened || authoring.dialog.visible

    // The mixer's preset of a block: its name and attribute.
    function mixerName(block) {
        return Utf8.decode(presetNames.name(block))
    }

    function mixerType(block) {
        return Number(presetNames.type(block))
    }

    function anySlotOn() {
        return slots.some(slot => slot.value() !== 0)
    }

    // The first slot that is on, -1 none.
    function channelNo() {
        return slots.findIndex(slot => slot.value() !== 0)
    }

    function effectName() {
        const block = channelNo()
        return qk20 || block < 0 ? "" : (block + 1) + " : "
    }

    function setSlotName(block, name) {
        if (block === 0)
            presetA = name
        else if (block === 1)
            presetB = name
        else if (block === 2)
            presetC = name
    }

    function showTitle(name) {
        presetTitle = name === "" ? "" : effectName() + name
    }

    function pathIn(grid, name) {
        const path = grid.fullPath(name)
        return path === 0 ? "" : path
    }

    function inLists(name) {
        return pathIn(userGrid, name) !== "" || pathIn(venderGrid, name) !== ""
    }

    function publishLists() {
        QKApplication.gameUserPresetList = userGrid.getListObjectsOfCurrentSort()
        QKApplication.gameVenderPresetList = venderGrid.getListObjectsOfCurrentSort()
    }

    function publishCurrent(name) {
        publishing = true
        QKApplication.gameFxCurrentPreset = name
        publishing = false
    }

    function sortVenderPreset() {
        const factory = GmPreset.presetList(GmPreset.PresetType_GameFxVender)
        venderGrid.fileList(actions.inFactoryOrder(factory, factoryOrder))
        actions.reloadUserList()
        publishLists()
    }

    // The name in the lists: the user list first, else the factory list.
    function selectName(name) {
        userGrid.selectIndex(name)
        if (userGrid.checkedIndex >= 0) {
            venderGrid.selectOff()
            return
        }
        venderGrid.selectIndex(name)
        if (venderGrid.checkedIndex >= 0)
            userGrid.selectOff()
    }

    function refreshGameFxEffectPreset() {
        QKApplication.gameFxEffect1Preset = mixerName(0)
        QKApplication.gameFxEffect2Preset = mixerName(1)
        QKApplication.gameFxEffect3Preset = mixerName(2)
        const block = channelNo()
        publishCurrent(block >= 0 ? mixerName(block) : "")
    }

    function slotChanged(block) {
        if (!completed)
            return
        const on = slots[block].value() !== 0
        if (on === slotStates[block])
            return
        const states = slotStates.slice()
        states[block] = on
        slotStates = states
        selectedFx = anySlotOn()
        if (on)
            slotSwitchedOn(block)
        else if (!selectedFx && editor.visible)
            editor.openTerminationMessage()
    }

    function slotSwitchedOn(block) {
        if (plusSwitchedOn) {
            plusSwitchedOn = false
            return
        }
        let name = mixerName(block)
        if (restoring && name !== "" && !inLists(name)) {
            GmPreset.createPreset(GmPreset.PresetType_GameFx, 1, block, name, false)
            actions.reloadUserList()
        }
        if (!inLists(name)) {
            const grid = venderGrid.selectBegining() ? venderGrid : userGrid.selectBegining() ? userGrid : null
            if (grid !== null) {
                const chosen = grid.presetName()
                if (chosen !== name)
                    fileAccessor.setGameEffectPreset(grid.presetPath(), block)
                name = chosen
            }
        }
        currentPresetName = name
        setSlotName(block, name)
        showTitle(name)
        selectName(name)
        editor.channelNo = block
        if (editor.visible)
            editor.setPresetName(name)
        publishCurrent(name)
    }

    // A preset chosen with no slot on becomes slot A's.
    function selectOn(name, path) {
        if (QKApplication.loadingPreset || !completeSetting || anySlotOn())
            return
        presetA = name
        currentPresetName = name
        fileAccessor.setGameEffectPreset(path, 0)
        if (qk20)
            gameEffectButton.onValue = true
        else
            slotA.setValue(1)
        showTitle(name)
        refreshGameFxEffectPreset()
    }

    // A preset chosen in one grid goes to the active slot; a user preset
    // carries its name into the mixer's block first.
    function choose(grid, other) {
        const name = grid.presetName()
        const path = grid.presetPath()
        if (path === "")
            return
        if (editor.visible)
            editor.openTerminationMessage()
        other.selectOff()
        selectOn(name, path)
        const block = channelNo()
        if (!QKApplication.loadingPreset || block >= 0) {
            setSlotName(block, name)
            currentPresetName = name
            showTitle(name)
        }
        if (block >= 0) {
            const named = grid !== userGrid || presetNames.setName(path, block)
            if (!named || !fileAccessor.setGameEffectPreset(path, block))
                reportPresetNotLoaded(fileAccessor)
        }
        refreshGameFxEffectPreset()
    }

    function loadPreset(overWrite, notCreate, refreshVender) {
        const blocks = qk20 ? 1 : 3
        for (let block = 0; block < blocks; ++block) {
            const name = mixerName(block)
            if (name === "")
                continue
            const type = mixerType(block)
            const userPath = pathIn(userGrid, name)
            if ((type === 1 && pathIn(venderGrid, name) !== "") || (type === 2 && userPath !== "")) {
                setSlotName(block, name)
                if (type === 2 && overWrite)
                    GmPreset.overwritePreset(userPath, 2, block)
            } else if (notCreate) {
                if (venderGrid.count() > 0) {
                    const first = venderGrid.getListObjectsOfCurrentSort()[0]
                    fileAccessor.setGameEffectPreset(first.path, block)
                    setSlotName(block, first.key)
                }
            } else if (type === 2) {
                GmPreset.createPreset(GmPreset.PresetType_GameFx, 1, block, name, false)
                setSlotName(block, name)
                actions.reloadUserList()
                const created = pathIn(userGrid, name)
                if (created !== "")
                    fileAccessor.setGameEffectPreset(created, block, false)
            }
        }
        if (refreshVender)
            sortVenderPreset()
        initQK20()
    }

    function selectLoadPreset() {
        const block = channelNo()
        if (block >= 0) {
            const name = mixerName(block)
            const grids = mixerType(block) === 2 ? [userGrid, venderGrid] : [venderGrid, userGrid]
            grids[0].selectLoadPreset(name, false, 2, block)
            if (grids[0].checkedIndex >= 0)
                grids[1].selectOff()
        }
        venderGrid.refreshChecked()
        userGrid.refreshChecked()
        refreshGameFxEffectPreset()
    }

    function initQK20() {
        if (!qk20 || anySlotOn())
            return
        venderGrid.selectOff()
        userGrid.selectOff()
        const name = mixerName(0)
        presetA = name
        currentPresetName = name
        showTitle(name)
        venderGrid.selectIndex(name)
        if (venderGrid.checkedIndex < 0)
            userGrid.selectIndex(name)
    }

    function settingControllers() {
        if (qk20 && !controllersSet) {
            controllersSet = true
            gameEffectButton.showSlots()
            gameEffectButton.resetCurrentButton()
        }
        completeSetting = true
        initQK20()
    }

    function initBinaural3D() {
        editor.initializedBinaural = false
    }

    // The name of the user or factory preset chosen, and its file.
    function selection() {
        for (const grid of [userGrid, venderGrid]) {
            if (grid.presetPath() !== "")
                return { name: grid.presetName(), path: grid.presetPath() }
        }
        return null
    }

    function openEditor(newPreset) {
        if (newPreset) {
            if (!anySlotOn()) {
                plusSwitchedOn = true
                if (qk20)
                    gameEffectButton.onValue = true
                else
                    slotA.setValue(1)
                editor.channelNo = 0
                editor.nowChannelNo = 0
            }
            editor.newPreset = true
        } else {
            editor.newPreset = false
            editor.setPresetName(currentPresetName)
            editor.localDirty = false
            const chosen = selection()
            if (chosen !== null)
                selectOn(chosen.name, chosen.path)
        }
        const block = channelNo()
        editor.channelNo = block
        editor.nowChannelNo = block
        editChannel = block
        editor.open()
    }

    function editorOk() {
        const name = editor.presetName
        const editsUser = !editor.newPreset && userGrid.presetPath() !== ""
        if ((editor.newPreset || venderGrid.presetPath() !== "") && name === "") {
            editor.presetNamefocus = !editor.presetNamefocus
            return
        }
        const userPath = editsUser ? userGrid.presetPath() : ""
        plusSwitchedOn = false
        // The editor stays open for another name: it still edits its slot,
        // and a new preset stays new rather than overwriting the chosen one.
        if (actions.nameTaken(name, userPath)) {
            actions.openNameTaken()
            return
        }
        const block = editChannel >= 0 ? editChannel : channelNo()
        const oldName = currentPresetName
        if (authoring.on) {
            authoring.ask(userPath, name, 2, block, (typed, vender) => {
                if (userPath !== "")
                    GmPreset.saveButtonPreset(userPath, typed, 0, block, vender, true)
                else
                    GmPreset.createPreset(GmPreset.PresetType_GameFx, 1, block, typed, vender)
            }, typed => stored(typed, block, oldName))
            return
        }
        if (editsUser)
            GmPreset.saveButtonPreset(userPath, name, 0, block, false)
        else
            GmPreset.createPreset(GmPreset.PresetType_GameFx, 1, block, name, false)
        stored(name, block, oldName)
    }

    function stored(name, block, oldName) {
        editChannel = -1
        editor.newPreset = false
        actions.reloadUserList()
        editor.close()
        selectLoadPreset()
        const saved = name === "" ? userGrid.presetName() : name
        if (saved !== oldName)
            publishLists()
        userGrid.selectIndex(saved)
        venderGrid.selectOff()
        setSlotName(block, saved)
        currentPresetName = saved
        showTitle(saved)
        giveSavedPreset(block, oldName)
        functionAccessor.sendCheckDirty(4)
        continueClose()
        readSlotNames()
    }

    // The saved file's name and data go to the edited block, so that the
    // mixer reports the new name, and to every block that held the old one.
    function giveSavedPreset(block, oldName) {
        const path = userGrid.presetPath()
        if (path === "")
            return
        for (let other = 0; other < (qk20 ? 1 : 3); ++other) {
            if (other === block || mixerName(other) === oldName) {
                presetNames.setName(path, other)
                fileAccessor.setGameEffectPreset(path, other)
            }
        }
    }

    function readSlotNames() {
        presetA = mixerName(0)
        presetB = mixerName(1)
        presetC = mixerName(2)
    }

    function editorCancel() {
        if (selection() === null)
            selectName(presetA)
        const chosen = selection()
        const block = channelNo()
        if (chosen !== null && block >= 0)
            fileAccessor.setGameEffectPreset(chosen.path, block)
        editChannel = -1
        continueClose()
        editor.newPreset = false
        plusSwitchedOn = false
    }

    // The edit was lost with its slot: the slot gets back its preset's data.
    function editorTerminated() {
        if (editChannel >= 0) {
            const name = mixerName(editChannel)
            const path = pathIn(venderGrid, name) !== "" ? pathIn(venderGrid, name) : pathIn(userGrid, name)
            if (path !== "")
                fileAccessor.setGameEffectPreset(path, editChannel)
        }
        editChannel = -1
        editor.newPreset = false
    }

    // The application's close waited for the editor to close.
    function continueClose() {
        if (!editor.closeApp)
            return
        editor.closeApp = false
        Qt.callLater(() => Window.window.close())
    }

    function terminate() {
        const block = channelNo()
        if (editor.visible && block >= 0 && userGrid.presetPath() !== "")
            fileAccessor.setGameEffectPreset(userGrid.presetPath(), block)
    }

    function presetEditCancel() {
        actions.cancel()
    }

    function closeSetting() {
        if (!editor.visible)
            return false
        editor.setClose()
        return true
    }

    function closeConfirmation() {
        editListMenu.closeEditList()
        editor.closeTerminationMessage()
        actions.closeAll()
        authoring.dialog.close()
        editor.close()
        closeMessage()
    }

    // The marked presets were deleted: the page chooses anew, without
    // switching an effect on when none is.
    function presetsDeleted() {
        if (!anySlotOn()) {
            QKApplication.loadingPreset = true
            loadPreset(false, true, false)
            QKApplication.loadingPreset = false
        }
        if (selection() === null && !venderGrid.selectBegining())
            userGrid.selectBegining()
        publishLists()
    }

    // With no selection left the title has nothing to name.
    onSelectedFxChanged: {
        if (!selectedFx && !qk20) {
            venderGrid.selectOff()
            userGrid.selectOff()
            presetTitle = ""
        }
    }
    onDeActiveChanged: {
        if (!deActive)
            return
        editor.deActive = true
        deActive = false
    }
    onPressedChanged: functionAccessor.sendDiscardConfig(dirtyFlag.value() << 2)
    Component.onCompleted: {
        slotStates = slots.map(slot => slot.value() !== 0)
        selectedFx = anySlotOn()
        sortVenderPreset()
        completed = true
    }

    FunctionAccessor { id: functionAccessor }
    FileAccessor { id: fileAccessor }

    PresetNameAccessor {
        id: presetNames
        paramID: PresetNameID.PARAM_GAME_EFFECT_NAME
    }

    VXParameterAccessor {
        id: dirtyFlag
        paramID: VXParamID.PARAM_DIRTY_FLAG_GAME_FX
        channelNo: 0
    }

    component Slot: VXParameterAccessor {
        property int block: 0
        channelNo: 0
        onValueChanged: gameFxView.slotChanged(block)
        onNotifyParamIDChanged: gameFxView.slotChanged(block)
    }

    Slot {
        id: slotA
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFA
        block: 0
    }
    Slot {
        id: slotB
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFB
        block: 1
    }
    Slot {
        id: slotC
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFC
        block: 2
    }

    Connections {
        target: QKApplication
        // A preset picked on the Stream Deck.
        function onGameFxCurrentPresetChanged() {
            if (gameFxView.publishing)
                return
            const name = QKApplication.gameFxCurrentPreset
            if (gameFxView.pathIn(userGrid, name) !== "") {
                userGrid.selectIndex(name)
                gameFxView.choose(userGrid, venderGrid)
            } else if (gameFxView.pathIn(venderGrid, name) !== "") {
                venderGrid.selectIndex(name)
                gameFxView.choose(venderGrid, userGrid)
            } else {
                gameFxView.publishCurrent("")
            }
        }
    }

    Settings {
        id: settings
        property var gameFxPresetSort: []
        property url importGameUrl
        property url exportGameUrl
    }

    GameFxFrame {
        objectName: "frame"
        qk20: gameFxView.qk20
    }

    Repeater {
        model: gameFxView.qk20 ? [] : [139, 253, 366]

        GmRoundButton {
            required property int index
            required property int modelData

            objectName: "slotButton" + (index + 1)
            x: 116
            y: modelData
            text: String(index + 1)
            textState: "Bold18p"
            paramID: [VXParamID.PARAM_GAME_EFFECT_ONFA, VXParamID.PARAM_GAME_EFFECT_ONFB,
                      VXParamID.PARAM_GAME_EFFECT_ONFC][index]
            channelNo: 0
            enabled: gameFxView.editIndex === -1
        }
    }

    GameEffectButton {
        id: gameEffectButton
        objectName: "gameEffectButton"
        x: 178
        y: 83
        visible: gameFxView.qk20
    }

    GmToolTipText {
        id: titleText
        objectName: "presetTitle"
        x: 270
        y: 98
        width: 380
        height: 20
        state: "Bold18p"
        color: Style.current.venderColor
        elide: Text.ElideMiddle
        text: gameFxView.presetTitle
        toolTipText: truncated ? text : ""
        toolTipOn: gameFxView.toolTipOn
        opacity: gameFxView.selectedFx && gameFxView.editIndex === -1 ? 1.0 : 0.3
    }

    GmPushButton {
        objectName: "editButton"
        x: gameFxView.qk20 ? 705 : 741
        y: 86
        width: 88
        height: 46
        text: "EDIT"
        enabled: gameFxView.editIndex === -1
        onClicked: gameFxView.openEditor(false)
    }

    GmRoundButton {
        objectName: "plusButton"
        // Beside the user list's label, over the list's area.
        z: 1
        x: gameFxView.qk20 ? 352 : 405
        y: 304
        mWidth: 58
        mHeight: 29
        myRadius: 5
        offline: true
        source: "qrc:/images/button_plus_off.svg"
        imageWidth: 24
        imageHeight: 24
        visibleTip: gameFxView.toolTipOn
        toolTipText: qsTr("53050000")
        enabled: gameFxView.editIndex === -1
        onOnValueChanged: {
            if (onValue)
                gameFxView.openEditor(true)
        }
        // Momentary: on only while held.
        Component.onCompleted: onRelease = true
    }

    UserPresetView {
        id: venderGrid
        objectName: "venderGrid"
        x: gameFxView.qk20 ? 149 : 203
        y: 146
        width: 675
        height: 90
        userPreset: false
        filePath: gameFxView.presetPass
        labelText: "PRESETS"
        // The grid stands 8 pixels left of its label, inside the frame.
        labelX: 20
        labelTipText: gameFxView.qk20 ? qsTr("52000100") : qsTr("52000000")
        labelTipOn: gameFxView.toolTipOn
        rowCount: 1
        editIndex: gameFxView.editIndex
        enableButton: (gameFxView.selectedFx && gameFxView.editIndex === -1) || gameFxView.editIndex === 0
        eqOn: gameFxView.selectedFx
        shiftPress: gameFxView.shiftPress
        controlPress: gameFxView.controlPress
        onChosen: gameFxView.choose(venderGrid, userGrid)
    }

    UserPresetView {
        id: userGrid
        objectName: "userGrid"
        x: venderGrid.x
        y: 288
        width: 675
        height: 230
        filePath: gameFxView.presetPass
        labelText: "USER PRESETS"
        labelX: 20
        // Clear of the + button beside the label.
        offsetY: 8
        labelTipText: gameFxView.qk20 ? qsTr("53000100") : qsTr("53000000")
        labelTipOn: gameFxView.toolTipOn
        rowCount: 2
        editIndex: gameFxView.editIndex
        enableButton: gameFxView.selectedFx || (gameFxView.editIndex !== -1 && gameFxView.editIndex !== 1)
        eqOn: gameFxView.selectedFx
        shiftPress: gameFxView.shiftPress
        controlPress: gameFxView.controlPress
        onChosen: gameFxView.choose(userGrid, venderGrid)
    }

    EditListMenu {
        id: editListMenu
        objectName: "editListMenu"
        x: gameFxView.qk20 ? 551 : 603
        y: 288
        width: 225
        height: 44
        radius: 10
        color: Style.current.editMenuOfColor
        toolTipText: qsTr("53100000")
        toolTipOn: gameFxView.toolTipOn
    }

    PresetGridLink {
        first: venderGrid
        second: userGrid
    }

    PresetAuthoring {
        id: authoring
        objectName: "presetAuthoring"
    }

    PresetListActions {
        id: actions
        page: gameFxView
        venderGrid: venderGrid
        userGrid: userGrid
        menu: editListMenu
        presetPass: gameFxView.presetPass
        userListType: GmPreset.PresetType_GameFxUser
        presetKind: 2
        gameExport: true
        settings: settings
        sortKey: "gameFxPresetSort"
        importKey: "importGameUrl"
        exportKey: "exportGameUrl"
        onUserListChanged: gameFxView.publishLists()
        onDeleted: gameFxView.presetsDeleted()
        onNameTakenClosed: gameFxView.continueClose()
        onSortEnded: changed => {
            if (changed)
                gameFxView.publishLists()
            gameFxView.selectLoadPreset()
        }
    }

    GameFxPresetSettingView {
        id: editor
        objectName: "gameFxEditor"
        title: "GAME EFFECT SETTINGS"
        parentWidth: gameFxView.parentWidth
        parentheight: gameFxView.parentheight
        xScale: gameFxView.xScale
        toolTipOn: gameFxView.toolTipOn
        childrenClose: true
        onOkChanged: gameFxView.editorOk()
        onCancelChanged: gameFxView.editorCancel()
        onTerminationChanged: gameFxView.editorTerminated()
        onWillCloseChanged: gameFxView.continueClose()
        onClosed: {
            if (newPreset)
                gameFxView.editorCancel()
        }
    }
}
