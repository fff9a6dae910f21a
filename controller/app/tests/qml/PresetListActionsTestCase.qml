import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtTest
import Qt.labs.settings
import vqkapp 1.0
import vxframework 1.0
import qktest 1.0
import "qrc:/view"
import "qrc:/view/detail"
import "qrc:/view/detail/preset"

// A test case over the edit list's actions on a page with two real grids,
// over presets the simulated mixer's data were saved into: makePage() makes
// the page, and each test starts with no user preset and no settings.
TestCase {
    id: root

    readonly property alias elsewhere: elsewhere
    readonly property alias listChangedSpy: listChangedSpy
    readonly property alias deletedSpy: deletedSpy
    readonly property alias sortEndedSpy: sortEndedSpy
    readonly property alias nameTakenClosedSpy: nameTakenClosedSpy

    when: windowShown
    // A TestCase is hidden; the pages made on it are clicked.
    visible: true
    width: 960
    height: 540

    readonly property string gameCategory: "/Velmor/QK/Presets/01 Game Effect"
    readonly property string hpCategory: "/Velmor/QK/Presets/01 Monitor EQ"

    // The preset files are written only while there is a bridge.
    ParameterModelBridge { id: bridge }

    // Takes the focus away from the page before a mode is chosen.
    Item {
        id: elsewhere
        focus: true
    }

    Component {
        id: pageComponent
        ContentView {
            id: page
            property bool hp: false
            property alias vender: vender
            property alias user: user
            property alias menu: menu
            property alias actions: actions
            property alias store: store
            readonly property int editIndex: menu.selectIndex
            name: hp ? "HEADPHONE MONITOR SETTINGS" : "GAME EFFECT"

            Settings {
                id: store
                property var testPresetSort: []
                property url testImportUrl: ""
                property url testExportUrl: ""
            }
            UserPresetView {
                id: vender
                x: 149
                y: 146
                width: 675
                height: 90
                userPreset: false
                rowCount: 1
                labelText: "PRESETS"
                labelX: 51
                labelY: 16
                filePath: actions.presetPass
                editIndex: page.editIndex
                shiftPress: page.shiftPress
                controlPress: page.controlPress
            }
            UserPresetView {
                id: user
                x: 149
                y: 288
                width: 675
                height: 230
                labelText: "USER PRESETS"
                labelX: 51
                labelY: 16
                filePath: actions.presetPass
                editIndex: page.editIndex
                shiftPress: page.shiftPress
                controlPress: page.controlPress
            }
            PresetGridLink {
                first: vender
                second: user
            }
            EditListMenu {
                id: menu
                x: 551
                y: 288
            }
            PresetListActions {
                id: actions
                page: page
                venderGrid: vender
                userGrid: user
                menu: menu
                presetPass: page.hp ? root.hpCategory : root.gameCategory
                userListType: page.hp ? GmPreset.PresetType_HeadphoneUser : GmPreset.PresetType_GameFxUser
                presetKind: page.hp ? 3 : 2
                gameExport: !page.hp
                settings: store
                sortKey: "testPresetSort"
                importKey: "testImportUrl"
                exportKey: "testExportUrl"
            }
        }
    }

    SignalSpy { id: listChangedSpy; signalName: "userListChanged" }
    SignalSpy { id: deletedSpy; signalName: "deleted" }
    SignalSpy { id: sortEndedSpy; signalName: "sortEnded" }
    SignalSpy { id: nameTakenClosedSpy; signalName: "nameTakenClosed" }

    property var page: null

    function initTestCase() {
        verify(QKTestRig.plug("QK10"))
        verify(QKTestRig.waitUntilReady())
        // The factory presets, saved from the mixer's data.
        for (const name of ["Engage-M", "Search"])
            verify(GmPreset.createPreset(GmPreset.PresetType_GameFx, 0, 0, name, true))
        verify(GmPreset.createPreset(GmPreset.PresetType_Headphone, 0, 0, "Headphones", true))
    }

    function cleanupTestCase() {
        verify(QKTestRig.unplug())
    }

    function init() {
        QKTestRig.clearSettings()
        for (const type of [GmPreset.PresetType_GameFxUser, GmPreset.PresetType_HeadphoneUser]) {
            for (const entry of GmPreset.presetList(type))
                verify(GmPreset.deleteFile(entry.path))
        }
    }

    function cleanup() {
        // Nothing a failed check left open blocks the next test.
        if (page)
            page.actions.closeAll()
        QKTestRig.dropFileRights(false)
        // A batch left waiting by a failed check ends here.
        GmPreset.setOverWrite(false)
        GmPreset.setSkip(true)
        GmPreset.wakeApp()
        awaitNoBatch()
        mouseMove(root, 5, 5)
    }

    // A batch is refused while another runs, and an empty one asks
    // nothing: accepted means the last one has ended.
    function awaitNoBatch() {
        tryVerify(() => GmPreset.exportFiles([], [], true), 10000, "the export batch ended")
    }

    function userPresets(names, hp) {
        const type = hp ? GmPreset.PresetType_Headphone : GmPreset.PresetType_GameFx
        for (const name of names)
            verify(GmPreset.createPreset(type, 1, 0, name, false))
    }

    function pathOf(name, hp) {
        const type = hp ? GmPreset.PresetType_HeadphoneUser : GmPreset.PresetType_GameFxUser
        const entry = GmPreset.presetList(type).find(e => e.key === name)
        verify(entry !== undefined, name + " is a user preset")
        return entry.path
    }

    // A page whose notices are suppressed unless asked for.
    function makePage(properties, withNotices) {
        page = createTemporaryObject(pageComponent, root, properties || {})
        page.vender.fileList(GmPreset.presetList(page.hp ? GmPreset.PresetType_HeadphoneVender
                                                         : GmPreset.PresetType_GameFxVender))
        page.actions.reloadUserList()
        if (!withNotices) {
            page.notNextCopyChangeState(true)
            page.notNextDeleteChangeState(true)
            page.notNextExportChangeState(true)
        }
        for (const spy of [listChangedSpy, deletedSpy, sortEndedSpy, nameTakenClosedSpy]) {
            spy.target = page.actions
            spy.clear()
        }
        page.forceActiveFocus()
        return page
    }

    function keys(grid) {
        return grid.getListObjectsOfCurrentSort().map(element => element.key)
    }

    function storedOrder() {
        return page.actions.savedOrder()
    }

    function buttonAt(grid, index) {
        const cell = findChild(grid, "grid").itemAtIndex(index)
        verify(cell !== null, "cell " + index + " exists")
        return findChild(cell, "presetButton")
    }

    function click(grid, index) {
        mouseClick(buttonAt(grid, index))
    }

    function clickHolding(key, modifier, grid, index) {
        page.forceActiveFocus()
        keyPress(key, modifier)
        mouseClick(buttonAt(grid, index), 54, 22, Qt.LeftButton, modifier)
        keyRelease(key, Qt.NoModifier)
    }

    function chooseMode(mode) {
        mouseClick(page.menu, 60, 22)
        const popup = findChild(page.menu, "editModePopup")
        tryVerify(() => popup.opened, 5000, "the edit-mode popup opens")
        mouseClick(findChild(popup.contentItem, "item" + mode))
        tryVerify(() => !popup.visible, 5000)
        compare(page.menu.selectIndex, mode)
    }

    function pairButton(name) {
        return findChild(findChild(page.menu, "okCancel"), name)
    }

    function clickOk() {
        verify(page.menu.okCancelEnable, "OK enabled")
        mouseClick(pairButton("ok"))
    }

    function clickExit() {
        mouseClick(pairButton("cancel"))
    }

    function question(name) {
        return findChild(page.actions, name)
    }

    function answer(popup, index) {
        tryVerify(() => popup.opened, 10000, popup.objectName + " opens")
        mouseClick(popup.buttonAt(index))
        tryVerify(() => !popup.visible, 5000)
    }

    function folderOf(url) {
        return GmPreset.pass(url)
    }

    // A file outside the user tree made from a preset of the mixer's data.
    function presetFileIn(folderUrl, name, hp) {
        userPresets([name], hp)
        const source = pathOf(name, hp)
        verify(GmPreset.exportFile(source, folderOf(folderUrl) + "/x.qkpreset"))
        verify(GmPreset.deleteFile(source))
        return folderUrl + "/" + name + ".qkpreset"
    }

    function findButton(item, text) {
        if (item.text === text && item.clicked !== undefined && item.visible)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findButton(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    // A UUID whose letter decides where its file lists.
    function uuidOf(letter) {
        return letter.repeat(8) + "-0000-4000-8000-000000000000"
    }
}
