import QtQuick
import QtQuick.Controls
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"
import "qrc:/view/common/Utf8.js" as Utf8

// The headphone monitor page on the display over a simulated QK10 and QK20,
// with the factory presets installed and the user presets written from the
// mixer: each test makes the page with open() and judges it by the files
// and by what the mixer received.
TestCase {
    id: root

    readonly property alias files: files
    readonly property alias mixerName: mixerName
    readonly property alias localGain: localGain
    readonly property alias spyComponent: spyComponent

    when: windowShown
    // A TestCase is hidden; the pages made on it are clicked.
    visible: true
    width: 960
    height: 540

    readonly property int eqOnf: VXParamID.PARAM_MONITOR_EQ_ONF
    readonly property int gain1: VXParamID.PARAM_MONITOR_EQ_V2_1_G
    readonly property int dirtyMonitor: VXParamID.PARAM_DIRTY_FLAG_MONITOR
    readonly property var factoryNames: ["Gaming Headphones", "Headphones", "Earphones", "Studio Reference"]
    // The first band's gain each factory preset carries (the factory writer's).
    readonly property var factoryGains: [190, 200, 210, 220]

    Model0000Style { id: qk10 }
    Model0001Style { id: qk20 }

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    ParameterModelBridge { id: bridge }
    FileAccessor { id: files }
    FunctionAccessor { id: functions }
    PresetNameAccessor {
        id: mixerName
        paramID: PresetNameID.PARAM_MONITOR_EQ_NAME
    }
    VXParameterAccessor {
        id: localGain
        paramID: VXParamID.PARAM_MONITOR_EQ_V2_1_G
        channelNo: 0
    }

    Component {
        id: viewComponent
        HeadPhoneMonitorView {}
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "openSaveToPopup_Setting" }
    }

    property var view
    property string plugged: ""

    function initTestCase() {
        QKTestRig.clearSettings()
        verify(QKTestRig.installFactoryPresets())
        compare(GmPreset.presetList(GmPreset.PresetType_HeadphoneVender).map(p => p.key).sort(),
                factoryNames.slice().sort())
    }

    function cleanupTestCase() {
        QKTestRig.unplug()
        Style.current = Style.backup
    }

    // The next test's mixer reports a factory preset, not one whose
    // file this test made.
    function cleanup() {
        // A batch left waiting by a failed check ends here.
        GmPreset.setOverWrite(false)
        GmPreset.setSkip(true)
        GmPreset.wakeApp()
        awaitNoBatch()
        mouseMove(root, 5, 5)
        if (plugged !== "")
            mixerOnFactory(0)
        QKApplication.loadingPreset = false
        QKApplication.hpMonitorCurrentPreset = ""
        for (const preset of userPresets())
            GmPreset.deleteFile(preset.path)
    }

    function use(model) {
        if (plugged === model)
            return
        QKTestRig.unplug()
        plugged = ""
        verify(QKTestRig.plug(model))
        verify(QKTestRig.waitUntilReady())
        plugged = model
    }

    function open(model) {
        use(model)
        Style.current = model === "QK20" ? qk20 : qk10
        view = createTemporaryObject(viewComponent, root, { backImage: "qrc:/images/back.svg" })
        verify(view)
        view.notNextCopyChangeState(true)
        view.notNextDeleteChangeState(true)
        view.notNextExportChangeState(true)
        waitForRendering(view)
    }

    function userPresets() {
        return GmPreset.presetList(GmPreset.PresetType_HeadphoneUser)
    }

    function userKeys() {
        return userPresets().map(p => p.key)
    }

    function setOnMixer(id, value) {
        if (QKTestRig.parameter(id, 0) !== value)
            verify(QKTestRig.turnKnob(id, 0, value))
        tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
    }

    // A user preset written from the mixer with that gain in band 1.
    function makeUserPreset(name, gain) {
        setOnMixer(gain1, gain)
        tryVerify(() => localGain.value() === gain, 5000)
        verify(GmPreset.createPreset(GmPreset.PresetType_Headphone, 1, 0, name, false))
        const made = userPresets().find(p => p.key === name)
        verify(made, name)
        return made.path
    }

    // The mixer takes the preset and reports its name.
    function loadIntoMixer(path, gain) {
        mixerName.setName(path, 0)
        files.setMonitorEqPreset(path)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === gain, 5000)
    }

    // The mixer holds the factory preset, as after choosing it; the
    // factory file carries its name already.
    function mixerOnFactory(index) {
        const preset = GmPreset.presetList(GmPreset.PresetType_HeadphoneVender)
                               .find(p => p.key === factoryNames[index])
        files.setMonitorEqPreset(preset.path)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[index], 5000)
    }

    function writes(id, from) {
        return QKTestRig.received().filter(r => r.kind === QKTestRig.SetParameter && r.id === id)
                                   .slice(from).map(r => r.value)
    }

    function count(kind) {
        return QKTestRig.received().filter(r => r.kind === kind).length
    }

    // Everything sent before the check-dirty request has reached the
    // mixer once the request has.
    function barrier() {
        const before = count(QKTestRig.CheckDirty)
        functions.sendCheckDirty(8)
        tryVerify(() => count(QKTestRig.CheckDirty) > before, 5000)
    }

    function child(parent, name) {
        const found = findChild(parent, name)
        verify(found, name)
        return found
    }

    function keys(grid) {
        return grid.getListObjectsOfCurrentSort().map(element => element.key)
    }

    function buttonOf(grid, key) {
        const index = keys(grid).indexOf(key)
        verify(index >= 0, key)
        const gridView = child(grid, "grid")
        gridView.positionViewAtIndex(index, GridView.Contain)
        const cell = gridView.itemAtIndex(index)
        verify(cell, key)
        return child(cell, "presetButton")
    }

    function position(item) {
        return item.mapToItem(view, 0, 0)
    }

    function editorPart(name) {
        return child(view.editor.contentItem, name)
    }

    function openEditor(button) {
        mouseClick(child(view, button))
        tryVerify(() => view.editor.opened, 5000, "the editor opens")
    }

    function typeName(text) {
        const field = editorPart("nameField")
        mouseClick(field, 10, 15)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_Delete)
        for (const character of text)
            keyClick(character)
    }

    function clickEditorOk() {
        mouseClick(findChild(editorPart("okCancel"), "ok"), 32, 20)
    }

    function clickEditorCancel() {
        mouseClick(findChild(editorPart("okCancel"), "cancel"), 32, 20)
    }

    function nameTakenPopup() {
        return child(view.actions, "nameTaken")
    }

    function chooseMode(mode) {
        mouseClick(view.editList, 60, 22)
        const popup = child(view.editList, "editModePopup")
        tryVerify(() => popup.opened, 5000, "the edit-mode popup opens")
        mouseClick(child(popup.contentItem, "item" + mode))
        tryVerify(() => !popup.visible, 5000)
        compare(view.editIndex, mode)
    }

    function pairButton(name) {
        return child(child(view.editList, "okCancel"), name)
    }

    function answer(popup, index) {
        tryVerify(() => popup.opened, 10000, popup.objectName + " opens")
        mouseClick(popup.buttonAt(index))
        tryVerify(() => !popup.visible, 5000)
    }

    function clickHoldingControl(button) {
        view.forceActiveFocus()
        keyPress(Qt.Key_Control, Qt.ControlModifier)
        mouseClick(button, 54, 22, Qt.LeftButton, Qt.ControlModifier)
        keyRelease(Qt.Key_Control, Qt.NoModifier)
    }

    // A batch is refused while another runs, and an empty one asks
    // nothing: accepted means the last one has ended.
    function awaitNoBatch() {
        tryVerify(() => GmPreset.exportFiles([], [], false), 10000, "the export batch ended")
    }

    // A preset file of the kind in the folder, named after the preset,
    // made from the mixer's data outside the user folder.
    function presetFileIn(folderUrl, name, gameEffect) {
        const kind = gameEffect ? GmPreset.PresetType_GameFx : GmPreset.PresetType_Headphone
        const list = gameEffect ? GmPreset.PresetType_GameFxUser : GmPreset.PresetType_HeadphoneUser
        verify(GmPreset.createPreset(kind, 1, 0, name, false))
        const source = GmPreset.presetList(list).find(p => p.key === name).path
        verify(GmPreset.exportFile(source, GmPreset.pass(folderUrl) + "/x.qkpreset"))
        verify(GmPreset.deleteFile(source))
        return folderUrl + "/" + name + ".qkpreset"
    }
}
