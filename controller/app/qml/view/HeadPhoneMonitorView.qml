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

// Menu page 4: the headphone monitor's four-band EQ with its factory and
// user presets, the EQ editor, the edit list, and (QK10) the microphone's
// monitoring level.
ContentView {
    id: hpView

    enum PresetType { NoType, VenderType, UserType }

    readonly property bool qk20: Style.current.productID === ProductID.PID_QK20
    property bool presetDialog: false
    readonly property string presetPass: "/Velmor/QK/Presets/01 Monitor EQ"
    // The preset list's edit mode, -1 none.
    readonly property int editIndex: editList.selectIndex
    readonly property bool confirmationOpeneds: confirmationOpened || editor.confirmationOpened
    readonly property bool eqOn: eqSwitch.checked
    // The preset the name box shows.
    property string shownName: ""
    // The file of that preset, to tell a new choice from a list read anew.
    property string chosenPath: ""
    // The file the open editor gives back when its edit is discarded.
    property string editorFile: ""
    // Set while the page shows the preset the mixer holds: choosing it then
    // loads nothing into the mixer.
    property bool showingMixerPreset: false
    // The page is made: from then on the mixer's binding selects its preset.
    property bool completed: false
    // The factory presets shown, in this order; others are not shown.
    readonly property var factoryOrder: ["Gaming Headphones", "Headphones", "Earphones", "Studio Reference"]
    readonly property alias venderGrid: venderGrid
    readonly property alias userGrid: userGrid
    readonly property alias editList: editList
    readonly property alias editor: editor
    readonly property alias actions: actions
    readonly property alias settings: settings

    signal openSaveToPopup_Setting()

    name: "HEADPHONE MONITOR SETTINGS"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_MONITOR
    pageConfirmationOpened: actions.confirmationOpened || authoring.dialog.visible

    // The name the mixer reports for its monitor EQ; the bytes reach QML as
    // an ArrayBuffer, nothing (0) without a mixer.
    function mixerPresetName() {
        return Utf8.decode(presetNameAccessor.name(0))
    }

    function anyChecked() {
        return venderGrid.checkedIndex !== -1 || userGrid.checkedIndex !== -1
    }

    function createFromMixer(name) {
        GmPreset.createPreset(GmPreset.PresetType_Headphone, 1, 0, name, false)
        refreshLists()
    }

    function selectLoadPreset(overWrite) {
        const name = mixerPresetName()
        const type = presetNameAccessor.type(0)
        showingMixerPreset = true
        if (name !== "" && type === HeadPhoneMonitorView.PresetType.VenderType) {
            venderGrid.selectLoadPreset(name, false, 3, 0)
        } else if (name !== "" && type === HeadPhoneMonitorView.PresetType.UserType) {
            if (!userGrid.existFriendName(name))
                createFromMixer(name)
            userGrid.selectLoadPreset(name, overWrite === true, 3, 0)
        }
        showingMixerPreset = false
        // A preset the page had to pick: the mixer takes it.
        if (!anyChecked()) {
            if (type === HeadPhoneMonitorView.PresetType.UserType && name !== "") {
                createFromMixer(name)
                userGrid.selectLoadPreset(name, overWrite === true, 3, 0)
            } else if (userGrid.count() > 0) {
                userGrid.selectBegining()
            }
        }
        venderGrid.refreshChecked()
        userGrid.refreshChecked()
        if (!anyChecked())
            venderGrid.selectBegining()
    }

    // The preset the mixer holds, when it binds: shown, not changed.
    function selectMixerPreset() {
        const loading = QKApplication.loadingPreset
        QKApplication.loadingPreset = true
        selectLoadPreset(false)
        QKApplication.loadingPreset = loading
    }

    function turnEqOn() {
        if (!QKApplication.loadingPreset && !eqOn)
            eqSwitch.setValue(1)
    }

    // A grid's choice changed: the name box, the mixer and the Stream Deck
    // follow it.
    function choose(grid, other, user, again) {
        if (grid.checkedIndex === -1) {
            if (other.checkedIndex === -1) {
                shownName = ""
                chosenPath = ""
            }
            return
        }
        const path = grid.presetPath()
        other.selectOff()
        shownName = grid.presetName()
        // A list read anew moves the choice without changing it.
        if (path === chosenPath && again !== true)
            return
        chosenPath = path
        if (!showingMixerPreset) {
            if (editor.opened) {
                editorFile = path
                editor.openTerminationMessage()
            }
            const named = !user || presetNameAccessor.setName(path, 0)
            if (!named || !fileAccessor.setMonitorEqPreset(path))
                hpView.reportPresetNotLoaded(fileAccessor)
        }
        QKApplication.hpMonitorCurrentPreset = shownName
        if (!showingMixerPreset)
            turnEqOn()
    }

    function refreshVenderList() {
        const listed = GmPreset.presetList(GmPreset.PresetType_HeadphoneVender)
        const shown = actions.inFactoryOrder(listed, factoryOrder)
        venderGrid.fileList(shown)
        QKApplication.hpVenderPresetList = shown
    }

    function publishUserList() {
        QKApplication.hpUserPresetList = userGrid.getListObjectsOfCurrentSort()
    }

    function refreshLists() {
        refreshVenderList()
        actions.reloadUserList()
        publishUserList()
    }

    function followStreamDeck() {
        const name = QKApplication.hpMonitorCurrentPreset
        if (name === "" || name === shownName)
            return
        if (userGrid.fullPath(name) !== 0)
            userGrid.selectIndex(name)
        else if (venderGrid.fullPath(name) !== 0)
            venderGrid.selectIndex(name)
        else
            QKApplication.hpMonitorCurrentPreset = ""
    }

    // The preset whose data the mixer had before the editor changed it.
    function checkedPath() {
        return userGrid.checkedIndex !== -1 ? userGrid.presetPath() : venderGrid.presetPath()
    }

    function openEditor(newPreset) {
        if (!eqOn)
            eqSwitch.setValue(1)
        editor.newPreset = newPreset
        editor.presetName = newPreset ? "" : shownName
        editor.initialize()
        if (newPreset)
            editor.resetAllParameter()
        editorFile = checkedPath()
        editor.open()
    }

    function editorOk() {
        const editingUser = !editor.newPreset && userGrid.checkedIndex !== -1
        // An edited user preset keeps its name when the field is emptied.
        const name = editor.presetName !== "" || !editingUser ? editor.presetName : userGrid.presetName()
        if (name === "") {
            editor.presetNamefocus = !editor.presetNamefocus
            return
        }
        if (actions.nameTaken(name, editingUser ? userGrid.presetPath() : "")) {
            actions.openNameTaken()
            return
        }
        const path = editingUser ? userGrid.presetPath() : ""
        if (authoring.on) {
            authoring.ask(path, name, 3, 0, (typed, vender) => {
                if (path !== "")
                    GmPreset.saveButtonPreset(path, typed, 1, 0, vender, true)
                else
                    GmPreset.createPreset(GmPreset.PresetType_Headphone, 1, 0, typed, vender)
            }, stored)
            return
        }
        if (editingUser)
            GmPreset.saveButtonPreset(path, name, 1, 0, false)
        else
            GmPreset.createPreset(GmPreset.PresetType_Headphone, 1, 0, name, false)
        stored(name)
    }

    function stored(name) {
        const renamed = name !== shownName
        actions.reloadUserList()
        editor.close()
        const before = userGrid.checkedIndex
        userGrid.selectIndex(name)
        // Choosing the same preset again changes no index: load it here.
        if (userGrid.checkedIndex === before)
            choose(userGrid, venderGrid, true, true)
        functionAccessor.sendCheckDirty(8)
        if (editor.closeApp)
            openSaveToPopup_Setting()
        if (renamed) {
            publishUserList()
            QKApplication.hpMonitorCurrentPreset = name
        }
    }

    function restoreChecked() {
        fileAccessor.setMonitorEqPreset(checkedPath())
    }

    function chooseAfterDelete() {
        if (anyChecked())
            return
        const loading = QKApplication.loadingPreset
        if (!eqOn)
            QKApplication.loadingPreset = true
        if (!venderGrid.selectBegining())
            userGrid.selectBegining()
        QKApplication.loadingPreset = loading
    }

    function closeConfirmation() {
        actions.closeAll()
        authoring.dialog.close()
        editor.closeTerminationMessage()
        editor.close()
        closeMessage()
    }

    function closeSetting() {
        if (!editor.opened)
            return false
        editor.closeApp = true
        editor.setCancel()
        return true
    }

    function terminate() {
        if (editor.opened)
            restoreChecked()
    }

    function presetEditCancel() {
        actions.cancel()
    }

    // RESET discards the areas whose changed flag is set; of them this page
    // owns the monitor EQ, bit 3 of the category.
    onPressedChanged: functionAccessor.sendDiscardConfig(dirtyMonitor.value() << 3)
    Component.onCompleted: {
        completed = true
        refreshLists()
        selectMixerPreset()
    }

    Settings {
        id: settings
        property url importUrl
        property url exportUrl
        property var headPhonePresetSort: []
    }

    FunctionAccessor { id: functionAccessor }
    FileAccessor { id: fileAccessor }

    PresetNameAccessor {
        id: presetNameAccessor
        paramID: PresetNameID.PARAM_MONITOR_EQ_NAME
        // Also while the page is made, before its grids hold their lists.
        onNotifyParamIDChanged: {
            if (hpView.completed)
                hpView.selectMixerPreset()
        }
    }

    VXParameterAccessor {
        id: dirtyMonitor
        paramID: VXParamID.PARAM_DIRTY_FLAG_MONITOR
        channelNo: 0
    }

    Connections {
        target: QKApplication
        function onHpMonitorCurrentPresetChanged() {
            hpView.followStreamDeck()
        }
    }

    Rectangle {
        id: mainFrame
        objectName: "mainFrame"
        x: 160
        y: 68
        width: 648
        height: hpView.qk20 ? 440 : 352
        radius: 10
        color: Style.current.functionBackColor
        border.color: Style.current.functionBorderColor
        border.width: 1

        GmToolTipText {
            objectName: "eqLabel"
            x: 28
            y: 25
            state: "Bold18p"
            color: "#e6e6e6"
            text: "EQ"
            toolTipOn: hpView.toolTipOn
            toolTipText: qsTr("62000000")
        }

        GmSwitch {
            id: eqSwitch
            objectName: "eqSwitch"
            x: 187
            y: 25
            paramID: VXParamID.PARAM_MONITOR_EQ_ONF
            channelNo: 0
            onCheckedChanged: {
                if (!checked && editor.opened)
                    editor.openTerminationMessage()
            }
        }

        Rectangle {
            id: nameBox
            objectName: "nameBox"
            x: 285
            y: 18
            width: 346
            height: 46
            radius: 30
            color: "#252525"

            GmToolTipText {
                id: presetNameText
                objectName: "presetName"
                x: 24
                width: 228
                height: nameBox.height
                state: "Bold18p"
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
                color: Style.current.venderColor
                opacity: hpView.eqOn && hpView.editIndex === -1 ? 1.0 : 0.3
                text: hpView.shownName
                toolTipOn: hpView.toolTipOn && truncated
                toolTipText: text
            }

            GmPushButton {
                objectName: "editButton"
                x: 260
                width: 88
                height: 46
                text: "EDIT"
                enabled: hpView.editIndex === -1
                onClicked: hpView.openEditor(false)
            }
        }

        Rectangle {
            objectName: "separator"
            x: 41
            y: hpView.qk20 ? 220 : 198
            width: 575
            height: 1
            color: mainFrame.border.color
        }
    }

    UserPresetView {
        id: venderGrid
        objectName: "venderGrid"
        x: 149
        y: hpView.qk20 ? 146 : 126
        width: 675
        height: 90
        userPreset: false
        rowCount: 1
        filePath: hpView.presetPass
        labelText: "PRESETS"
        labelX: 51
        labelY: 16
        labelTipOn: hpView.toolTipOn
        labelTipText: qsTr("621000000")
        editIndex: hpView.editIndex
        enableButton: hpView.editIndex === 0
        eqOn: hpView.eqOn
        shiftPress: hpView.shiftPress
        controlPress: hpView.controlPress
        onCheckedIndexChanged: hpView.choose(venderGrid, userGrid, false)
        onChangedEqOnChanged: hpView.turnEqOn()
    }

    UserPresetView {
        id: userGrid
        objectName: "userGrid"
        x: 149
        y: hpView.qk20 ? 288 : 265
        width: 675
        height: hpView.qk20 ? 230 : 115
        rowCount: hpView.qk20 ? 2 : 1
        filePath: hpView.presetPass
        labelText: "USER PRESETS"
        labelX: 51
        labelY: 16
        // Clear of the + button beside the label.
        labelRoom: newButton.x - 6 - x - labelX
        labelTipOn: hpView.toolTipOn
        labelTipText: qsTr("622000000")
        editIndex: hpView.editIndex
        enableButton: hpView.editIndex !== 1
        eqOn: hpView.eqOn
        shiftPress: hpView.shiftPress
        controlPress: hpView.controlPress
        onCheckedIndexChanged: hpView.choose(userGrid, venderGrid, true)
        onChangedEqOnChanged: hpView.turnEqOn()
    }

    PresetGridLink {
        first: venderGrid
        second: userGrid
    }

    GmRoundButton {
        id: newButton
        objectName: "newButton"
        x: hpView.qk20 ? 352 : 343
        y: hpView.qk20 ? 304 : 281
        mWidth: 58
        mHeight: 29
        myRadius: 5
        source: "qrc:/images/button_plus_off.svg"
        imageWidth: 12
        imageHeight: 12
        imageX: 23
        imageY: 9
        onRelease: true
        offline: true
        visibleTip: hpView.toolTipOn
        toolTipText: qsTr("62205000")
        enabled: hpView.editIndex === -1
        // A press dragged off the button is no click.
        onOnValueChanged: {
            if (!onValue)
                Qt.callLater(() => {
                    if (!newButton.cancelled)
                        hpView.openEditor(true)
                })
        }
    }

    EditListMenu {
        id: editList
        objectName: "editList"
        x: 551
        y: hpView.qk20 ? 288 : 266
        width: 225
        height: 44
        radius: 10
        color: Style.current.editMenuOfColor
        toolTipText: qsTr("62210000")
        toolTipOn: hpView.toolTipOn
    }

    PresetAuthoring {
        id: authoring
        objectName: "presetAuthoring"
    }

    PresetListActions {
        id: actions
        page: hpView
        venderGrid: venderGrid
        userGrid: userGrid
        menu: editList
        presetPass: hpView.presetPass
        userListType: GmPreset.PresetType_HeadphoneUser
        presetKind: 3
        gameExport: false
        settings: settings
        sortKey: "headPhonePresetSort"
        importKey: "importUrl"
        exportKey: "exportUrl"
        onUserListChanged: hpView.publishUserList()
        onDeleted: {
            hpView.chooseAfterDelete()
            hpView.publishUserList()
        }
        onSortEnded: changed => {
            if (changed)
                hpView.publishUserList()
            hpView.selectLoadPreset(false)
        }
        onNameTakenClosed: {
            if (editor.closeApp)
                hpView.openSaveToPopup_Setting()
        }
    }

    FunctionBackFrame {
        id: micMonitorRow
        objectName: "micMonitorRow"
        x: 160
        y: 438
        visible: !hpView.qk20
        title: "MIC MONITOR LEVEL"
        sliderFlatback: true
        toolTipOn: hpView.toolTipOn
        toolTipText: qsTr("61000000")

        GmEditedSlider {
            objectName: "micMonitorLevel"
            paramID: VXParamID.PARAM_MIC_MONITOR_LEVEL
            channelNo: 0
            sliderX: 319
            sliderY: 22
            lineOn: true
            levelSlider: true
            myValidator: RegularExpressionValidator { regularExpression: /[-]?\d{1,2}([.]?\d{1,2})/ }
        }
    }

    HpMonitorEqSettingView {
        id: editor
        objectName: "editor"
        source: hpView.backImage
        xScale: hpView.xScale
        title: "MONITOR EQ"
        presetType: true
        visibleClearButton: true
        childrenClose: true
        messageId: qsTr("15300007").arg(hpView.name)
        onOkChanged: hpView.editorOk()
        onCancelChanged: {
            hpView.restoreChecked()
            if (closeApp)
                hpView.openSaveToPopup_Setting()
        }
        onTerminationChanged: fileAccessor.setMonitorEqPreset(hpView.editorFile)
        onWillCloseChanged: hpView.openSaveToPopup_Setting()
    }
}
