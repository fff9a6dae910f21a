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

// The edit list's actions on a page with two real grids, over presets the
// simulated mixer's data were saved into: the notices on entering a mode,
// copy, import, export with the overwrite question answered through the
// real pool thread, delete with its question, the saved order kept across
// instances, the write error, the name-taken error and closing it all.
Item {
    id: root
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

    TestCase {
        id: test
        name: "PresetListActions"
        when: windowShown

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

        function test_enteringAModeTellsItsNotice_data() {
            return [
                { tag: "copy", mode: 0, notice: "copyPopup", text: "15300002" },
                { tag: "export", mode: 2, notice: "exportPopup", text: "15300004" },
                { tag: "delete", mode: 4, notice: "deletePopup", text: "15300003" },
                { tag: "copy, suppressed", mode: 0, notice: "copyPopup", suppressed: true },
                { tag: "export, suppressed", mode: 2, notice: "exportPopup", suppressed: true },
                { tag: "delete, suppressed", mode: 4, notice: "deletePopup", suppressed: true },
            ]
        }

        function test_enteringAModeTellsItsNotice(data) {
            userPresets(["Alpha"])
            makePage({}, !data.suppressed)
            elsewhere.forceActiveFocus()
            chooseMode(data.mode)
            const notice = findChild(page, data.notice)
            if (data.suppressed) {
                verify(!notice.visible)
                verify(page.activeFocus, "the page takes the keys at once")
                return
            }
            tryVerify(() => notice.opened, 5000)
            verify(!page.activeFocus)
            mouseClick(notice.buttonAt(2))
            tryVerify(() => !notice.visible, 5000)
            tryVerify(() => page.activeFocus, 5000, "the page takes the keys when the notice closes")
            compare(page.menu.selectIndex, data.mode, "the mode stays")
        }

        function test_okAndExitAreEnabledWhileEitherGridHasAMark() {
            userPresets(["Alpha", "Beta"])
            makePage()
            chooseMode(0)
            verify(!page.menu.okCancelEnable)
            click(page.vender, 0)
            verify(page.menu.okCancelEnable, "a factory preset marked")
            click(page.user, 1)
            verify(page.menu.okCancelEnable, "the user preset marked, the factory one cleared")
            compare(page.vender.selectedCount(), 0)
            click(page.user, 1)
            verify(!page.menu.okCancelEnable, "nothing marked")
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 0)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 1)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 0)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 1)
            verify(!page.menu.okCancelEnable, "the marks taken back one by one with Control")
        }

        function test_copyTheMarkedPresetsOfBothGrids() {
            userPresets(["Alpha", "Beta"])
            makePage()
            const before = keys(page.user)
            chooseMode(0)
            click(page.vender, 0)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, before.indexOf("Beta"))
            compare(page.vender.selectedCount() + page.user.selectedCount(), 2)
            QKTestRig.saveScreenshot(root, "preset_list_actions_copy_marked")
            clickOk()
            const after = keys(page.user)
            compare(after.slice(0, 2), before, "the grid keeps its order")
            compare(after.slice(2).sort(), ["Copy - Beta", "Copy - " + keys(page.vender)[0]])
            compare(page.menu.selectIndex, -1)
            verify(!page.menu.okCancelVisible)
            compare(listChangedSpy.count, 1)
            compare(storedOrder(), GmPreset.uuidListFrom(page.user.getListObjectsOfCurrentSort()))
            compare(storedOrder().length, 4)
            compare(page.user.selectedCount() + page.vender.selectedCount(), 0)
        }

        function test_importSeveralFilesPassesOverTheOtherKind() {
            const folder = QKTestRig.scratchFolder("import")
            const files = [presetFileIn(folder, "Night"), presetFileIn(folder, "Headphones"),
                           presetFileIn(folder, "Phones", true), presetFileIn(folder, "Alpha")]
            userPresets(["Alpha"])
            makePage()
            chooseMode(1)
            const dialog = findChild(page.actions, "importDialog")
            tryVerify(() => dialog.visible, 5000)
            dialog.close()
            page.actions.importFiles(files)
            compare(keys(page.user)[0], "Alpha", "the grid keeps its order")
            compare(keys(page.user).slice(1).sort(), ["Alpha(1)", "Headphones", "Night"],
                    "a name taken gets a number; the monitor EQ preset is not imported")
            compare(page.store.testImportUrl.toString(), folder.toString())
            compare(listChangedSpy.count, 1)
            compare(page.menu.selectIndex, -1)
            compare(storedOrder().length, 4)
            const refused = question("importRefused")
            tryVerify(() => refused.opened, 5000)
            compare(refused.upperText,
                    "These files are not presets of this page and were not imported:\nPhones.qkpreset")
            answer(refused, 2)
        }

        // Three files picked at once in the dialog, one of them cut short:
        // the two others are imported and the damaged one is named.
        function test_importThreeFilesAtOnceOneDamaged() {
            const folder = QKTestRig.scratchFolder("three")
            const night = presetFileIn(folder, "Night")
            presetFileIn(folder, "Day")
            verify(QKTestRig.cutFile(night, folder + "/Broken.qkpreset", 60))
            makePage()
            page.store.testImportUrl = folder
            chooseMode(1)
            const dialog = findChild(page.actions, "importDialog")
            tryCompare(dialog, "visible", true, 5000)
            const rows = [0, 1, 2].map(row => () => findChild(root.Overlay.overlay, "fileDialogDelegate" + row))
            tryVerify(() => rows.every(row => row() !== null), 5000, "the three files listed")
            mouseClick(rows[0]())
            mouseClick(rows[2](), 10, 10, Qt.LeftButton, Qt.ShiftModifier)
            compare(dialog.selectedFiles.map(page.actions.nameOf), ["Broken.qkpreset", "Day.qkpreset", "Night.qkpreset"])
            mouseClick(rows[1](), 10, 10, Qt.LeftButton, Qt.ControlModifier)
            compare(dialog.selectedFiles.map(page.actions.nameOf), ["Broken.qkpreset", "Night.qkpreset"],
                    "Control drops a file")
            mouseClick(rows[1](), 10, 10, Qt.LeftButton, Qt.ControlModifier)
            compare(dialog.selectedFiles.length, 3, "and adds it again")
            QKTestRig.saveScreenshot(root, "preset_list_actions_import_three")
            mouseClick(findChild(dialog.contentItem, "openButton"))
            tryCompare(dialog, "visible", false, 5000)
            compare(keys(page.user).sort(), ["Day", "Night"])
            compare(listChangedSpy.count, 1)
            compare(page.menu.selectIndex, -1)
            const refused = question("importRefused")
            tryVerify(() => refused.opened, 5000)
            compare(refused.upperText,
                    "These files are not presets of this page and were not imported:\nBroken.qkpreset")
            verify(!question("writeError").visible)
            QKTestRig.saveScreenshot(root, "preset_list_actions_import_refused")
            answer(refused, 2)
        }

        function test_importThroughTheDialog() {
            const folder = QKTestRig.scratchFolder("dialog")
            presetFileIn(folder, "Night")
            makePage()
            page.store.testImportUrl = folder
            compare(keys(page.user), [])
            chooseMode(1)
            const dialog = findChild(page.actions, "importDialog")
            compare(dialog.title, "Import Preset")
            compare(dialog.fileMode, FileDialog.OpenFiles)
            compare(dialog.nameFilters, ["Preset files (*.qkpreset)"])
            tryCompare(dialog, "visible", true, 5000)
            compare(dialog.currentFolder.toString(), folder.toString())
            verify(!page.menu.okCancelVisible, "Import has no OK and EXIT")
            let file = null
            tryVerify(() => (file = findChild(root.Overlay.overlay, "fileDialogDelegate0")) !== null, 5000,
                      "the preset file listed")
            mouseClick(file)
            QKTestRig.saveScreenshot(root, "preset_list_actions_import_dialog")
            mouseDoubleClickSequence(file)
            tryCompare(dialog, "visible", false, 5000)
            compare(keys(page.user), ["Night"])
            compare(listChangedSpy.count, 1)
            compare(page.menu.selectIndex, -1)

            chooseMode(1)
            tryCompare(dialog, "visible", true, 5000)
            mouseClick(findButton(root.Overlay.overlay, "Cancel"))
            tryCompare(dialog, "visible", false, 5000)
            compare(page.menu.selectIndex, -1, "a cancelled import ends the mode")
            compare(listChangedSpy.count, 1)
        }

        function test_aStoredFolderThatIsNoLocalFolderIsPassedOver_data() {
            return [
                { tag: "import", mode: 1, key: "testImportUrl", dialog: "importDialog" },
                { tag: "export", mode: 2, key: "testExportUrl", dialog: "exportDialog" },
            ]
        }

        function test_aStoredFolderThatIsNoLocalFolderIsPassedOver(data) {
            userPresets(["One"])
            makePage()
            const dialog = findChild(page.actions, data.dialog)
            const start = dialog.currentFolder.toString()
            page.store[data.key] = "http://example.com/presets"
            chooseMode(data.mode)
            if (data.mode === 2) {
                click(page.user, 0)
                clickOk()
            }
            tryCompare(dialog, "visible", true, 5000)
            compare(dialog.currentFolder.toString(), start)
            dialog.reject()
            tryCompare(dialog, "visible", false, 5000)
            compare(page.menu.selectIndex, -1)
        }

        function test_exportThroughTheFolderDialog() {
            userPresets(["One", "Two"])
            makePage()
            const target = QKTestRig.scratchFolder("export")
            page.store.testExportUrl = target.toString().substring(0, target.toString().lastIndexOf("/"))
            chooseMode(2)
            click(page.user, 0)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 1)
            clickOk()
            const dialog = findChild(page.actions, "exportDialog")
            tryCompare(dialog, "visible", true, 5000)
            compare(dialog.title, "Export Preset")
            compare(dialog.currentFolder.toString(), page.store.testExportUrl.toString())
            let folderItem = null
            tryVerify(() => {
                for (let i = 0; i < 20 && folderItem === null; ++i) {
                    const item = findChild(root.Overlay.overlay, "folderDialogDelegate" + i)
                    if (item && item.fileName === "export")
                        folderItem = item
                }
                return folderItem !== null
            }, 5000, "the export folder listed")
            mouseClick(folderItem)
            QKTestRig.saveScreenshot(root, "preset_list_actions_export_dialog")
            mouseClick(findButton(root.Overlay.overlay, "Open"))
            tryCompare(dialog, "visible", false, 5000)
            awaitNoBatch()
            compare(GmPreset.friendlyName(folderOf(target) + "/One.qkpreset"), "One")
            compare(GmPreset.friendlyName(folderOf(target) + "/Two.qkpreset"), "Two")
            compare(page.store.testExportUrl.toString(), target.toString())
            compare(page.menu.selectIndex, -1)
            compare(listChangedSpy.count, 0)
        }

        function test_exportAsksAboutEachConflict_data() {
            return [
                { tag: "no conflict", conflicts: [], answers: [], replaced: [], kept: [] },
                { tag: "a conflict answered OK", conflicts: ["Two"], answers: [{ ok: true }],
                  replaced: ["Two"], kept: [] },
                { tag: "a conflict answered SKIP", conflicts: ["Two"], answers: [{ ok: false }],
                  replaced: [], kept: ["Two"] },
                { tag: "two conflicts, OK then SKIP", conflicts: ["One", "Three"],
                  answers: [{ ok: true }, { ok: false }], replaced: ["One"], kept: ["Three"] },
                { tag: "OK for all conflicts asks once", conflicts: ["One", "Two", "Three"],
                  answers: [{ ok: true, all: true }], replaced: ["One", "Two", "Three"], kept: [] },
                { tag: "SKIP for all ends the batch", conflicts: ["One", "Two", "Three"],
                  answers: [{ ok: false, all: true }], replaced: [], kept: ["One", "Two", "Three"],
                  missing: ["Four"] },
                { tag: "the headphone page asks too", hp: true, conflicts: ["Two"], answers: [{ ok: true }],
                  replaced: ["Two"], kept: [] },
            ]
        }

        function test_exportAsksAboutEachConflict(data) {
            const names = ["One", "Two", "Three", "Four"]
            userPresets(names, data.hp)
            // Listed, and so exported and asked about, in this order.
            names.forEach((name, i) => verify(GmPreset.renameFile(pathOf(name, data.hp), uuidOf("abcd"[i]))))
            makePage({ hp: !!data.hp })
            // Files of the presets' names already there, each with its own
            // name as its UUID and another display name.
            const target = QKTestRig.scratchFolder("export")
            const folder = folderOf(target)
            const stale = page.vender.getListObjectsOfCurrentSort()[0]
            for (const name of data.conflicts) {
                verify(GmPreset.exportFile(stale.path, folder + "/x.qkpreset"))
                verify(GmPreset.renameFile(folder + "/" + stale.key + ".qkpreset", name))
            }
            const order = keys(page.user)
            compare(order, names)
            chooseMode(2)
            click(page.user, order.indexOf("One"))
            for (const name of names.slice(1))
                clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, order.indexOf(name))
            compare(page.user.selectedCount(), 4)
            clickOk()
            const dialog = findChild(page.actions, "exportDialog")
            tryCompare(dialog, "visible", true, 5000)
            dialog.selectedFolder = target
            dialog.accept()
            compare(page.menu.selectIndex, -1, "the mode ends as the batch starts")

            const popup = question("overwriteQuestion")
            for (let i = 0; i < data.answers.length; ++i) {
                tryVerify(() => popup.opened, 10000, "question " + i)
                compare(popup.upperText, data.conflicts[i] + " already exists here")
                compare(popup.lowerText, "Do you want to overwrite it?")
                compare(popup.checkboxText, "Apply the same process to all conflicts")
                compare([popup.buttonAt(1).text, popup.buttonAt(2).text], ["SKIP", "OK"])
                verify(!popup.getCheckBox().checked, "the box starts cleared")
                verify(page.actions.confirmationOpened)
                if (i === 0)
                    QKTestRig.saveScreenshot(root, "preset_list_actions_overwrite")
                if (data.answers[i].all)
                    mouseClick(popup.getCheckBox())
                answer(popup, data.answers[i].ok ? 2 : 1)
            }
            awaitNoBatch()
            verify(!popup.visible, "no further question")
            for (const name of names) {
                const exported = GmPreset.friendlyName(folder + "/" + name + ".qkpreset")
                if (data.replaced.indexOf(name) >= 0 || (data.conflicts.indexOf(name) < 0
                                                         && !(data.missing || []).includes(name)))
                    compare(exported, name, name + " exported")
                else if (data.kept.indexOf(name) >= 0)
                    compare(exported, stale.key, name + " kept")
                else
                    compare(exported, "", name + " not exported")
            }
            compare(page.store.testExportUrl.toString(), target.toString())
        }

        function test_deleteAsksFirst_data() {
            return [
                { tag: "OK", button: 2, deleted: true },
                { tag: "CANCEL", button: 1, deleted: false },
            ]
        }

        function test_deleteAsksFirst(data) {
            userPresets(["A", "B", "C"])
            makePage()
            const order = keys(page.user)
            chooseMode(4)
            click(page.user, order.indexOf("B"))
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, order.indexOf("C"))
            clickOk()
            const popup = question("deleteQuestion")
            tryVerify(() => popup.opened, 5000)
            compare(popup.specified, 3)
            compare(popup.upperText, "Do you want to delete the item(s)?")
            compare(popup.lowerText, "You cannot undo this operation.")
            verify(popup.lowerVisible)
            compare([popup.buttonAt(1).text, popup.buttonAt(2).text], ["CANCEL", "OK"])
            verify(page.actions.confirmationOpened)
            QKTestRig.saveScreenshot(root, "preset_list_actions_delete")
            answer(popup, data.button)
            verify(!page.actions.confirmationOpened)
            compare(page.menu.selectIndex, -1)
            compare(keys(page.user), data.deleted ? ["A"] : order)
            compare(deletedSpy.count, data.deleted ? 1 : 0)
            compare(GmPreset.presetList(GmPreset.PresetType_GameFxUser).length, data.deleted ? 1 : 3)
            compare(storedOrder().length, data.deleted ? 1 : 3)
        }

        // A UUID whose letter decides where its file lists.
        function uuidOf(letter) {
            return letter.repeat(8) + "-0000-4000-8000-000000000000"
        }

        // Files named to list as D, A, B, C: the grid keeps A, B, C as first
        // shown with D added after them, and so does the next page.
        function test_theSavedOrderOutlivesThePage() {
            userPresets(["A", "B", "C"])
            for (const [name, file] of [["A", "b"], ["B", "c"], ["C", "d"]])
                verify(GmPreset.renameFile(pathOf(name), uuidOf(file)))
            makePage()
            compare(keys(page.user), ["A", "B", "C"])
            userPresets(["D"])
            verify(GmPreset.renameFile(pathOf("D"), uuidOf("a")))
            compare(GmPreset.presetList(GmPreset.PresetType_GameFxUser).map(e => e.key), ["D", "A", "B", "C"])
            page.actions.reloadUserList()
            compare(keys(page.user), ["A", "B", "C", "D"])
            compare(storedOrder(), ["b", "c", "d", "a"].map(uuidOf))

            // Sort mode with the order untouched.
            click(page.user, 1)
            chooseMode(3)
            verify(!pairButton("ok").visible, "Sort has EXIT only")
            click(page.user, 2)
            clickExit()
            compare(sortEndedSpy.count, 1)
            compare(sortEndedSpy.signalArguments[0][0], false)
            compare(page.menu.selectIndex, -1)
            compare(page.user.presetName(), "B", "the preset chosen before the sort stays chosen")

            page.destroy()
            tryVerify(() => page === null, 5000)
            makePage()
            compare(keys(page.user), ["A", "B", "C", "D"], "a new page reads the saved order")
        }

        // The pointer moves in small steps, as a hand drags.
        function dragTo(from, to) {
            for (let i = 1; i <= 12; ++i)
                mouseMove(root, from.x + (to.x - from.x) * i / 12, from.y + (to.y - from.y) * i / 12)
        }

        function test_aSortThatMovedPresetsIsReported() {
            userPresets(["A", "B", "C"])
            makePage()
            const before = keys(page.user)
            click(page.user, 0)
            chooseMode(3)
            verify(page.menu.okCancelEnable, "EXIT ends a sort that marked nothing")
            const area = findChild(buttonAt(page.user, 0), "sortArea")
            const start = buttonAt(page.user, 0).mapToItem(root, 54, 22)
            const target = buttonAt(page.user, 2).mapToItem(root, 54, 22)
            mousePress(area, 54, 22)
            tryVerify(() => area.pressed, 5000, "the press reaches the button")
            dragTo(start, target)
            mouseRelease(root, target.x, target.y)
            compare(keys(page.user), [before[2], before[1], before[0]], "the first and the third changed places")
            const sorted = keys(page.user)
            clickExit()
            compare(sortEndedSpy.count, 1)
            compare(sortEndedSpy.signalArguments[0][0], true)
            compare(page.menu.selectIndex, -1)
            compare(page.user.presetName(), before[0], "the preset chosen before the sort stays chosen")
            compare(storedOrder(), GmPreset.uuidListFrom(page.user.getListObjectsOfCurrentSort()))
            page.destroy()
            tryVerify(() => page === null, 5000)
            makePage()
            compare(keys(page.user), sorted, "a new page reads the sorted order")
        }

        // Root writes everywhere: a folder that is a file fails on every
        // thread, as the batch's pool thread keeps its rights.
        function test_aFailedExportReportsEachFileAndWaits() {
            userPresets(["One", "Two"])
            makePage()
            const target = QKTestRig.scratchFolder("blocked")
            const blocker = presetFileIn(target, "Blocker")
            chooseMode(2)
            click(page.user, 0)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 1)
            clickOk()
            const dialog = findChild(page.actions, "exportDialog")
            tryCompare(dialog, "visible", true, 5000)
            dialog.selectedFolder = blocker
            dialog.accept()
            const popup = question("writeError")
            for (let i = 0; i < 2; ++i) {
                tryVerify(() => popup.opened, 10000, "error " + i)
                compare(popup.upperText, "Failed to write to the file\nSpecify a different folder")
                compare(popup.specified, 3)
                compare(popup.buttonAt(2).text, "OK")
                verify(!popup.buttonAt(1).visible)
                verify(page.actions.confirmationOpened)
                if (i === 0)
                    QKTestRig.saveScreenshot(root, "preset_list_actions_write_error")
                answer(popup, 2)
            }
            awaitNoBatch()
            verify(!popup.visible)
        }

        function test_anImportIntoAReadOnlyFolderIsReported() {
            const folder = QKTestRig.scratchFolder("import")
            const files = [presetFileIn(folder, "Night"), presetFileIn(folder, "Day")]
            makePage()
            const user = "../Library/Application Support" + root.gameCategory
            verify(QKTestRig.scratchFolder(user, true).toString() !== "")
            QKTestRig.dropFileRights(true)
            chooseMode(1)
            findChild(page.actions, "importDialog").close()
            page.actions.importFiles(files)
            QKTestRig.dropFileRights(false)
            const popup = question("writeError")
            tryVerify(() => popup.opened, 5000)
            compare(keys(page.user), [])
            answer(popup, 2)
            compare(page.menu.selectIndex, -1)
            verify(QKTestRig.scratchFolder(user, false).toString() !== "")
        }

        function test_aCopyOrImportThatCopiesNothingIsReported_data() {
            // "Copy - " in front of 121 bytes, or a name of 128 bytes itself,
            // passes the 127 bytes a copy's name may have.
            return [{ tag: "copy", copy: true, name: "n".repeat(121) },
                    { tag: "import", copy: false, name: "i".repeat(128) }]
        }

        function test_aCopyOrImportThatCopiesNothingIsReported(data) {
            const files = data.copy ? [] : [presetFileIn(QKTestRig.scratchFolder("long"), data.name)]
            if (data.copy)
                userPresets([data.name])
            makePage()
            const before = keys(page.user)
            if (data.copy) {
                chooseMode(0)
                click(page.user, before.indexOf(data.name))
                clickOk()
            } else {
                chooseMode(1)
                findChild(page.actions, "importDialog").close()
                page.actions.importFiles(files)
            }
            const popup = question("writeError")
            tryVerify(() => popup.opened, 5000, "the page tells that nothing was copied")
            compare(popup.upperText, "Failed to write to the file\nSpecify a different folder")
            compare(keys(page.user), before)
            answer(popup, 2)
            compare(page.menu.selectIndex, -1)
        }

        function test_theNameTakenError() {
            makePage()
            page.actions.openNameTaken()
            const popup = question("nameTaken")
            tryVerify(() => popup.opened, 5000)
            compare(popup.specified, 4)
            compare(popup.upperText,
                    "Unable to store because a Preset with the same name already exists.\nChange the Preset name.")
            compare(popup.buttonAt(2).text, "OK")
            verify(!popup.buttonAt(1).visible)
            verify(page.actions.confirmationOpened)
            QKTestRig.saveScreenshot(root, "preset_list_actions_name_taken")
            answer(popup, 2)
            compare(nameTakenClosedSpy.count, 1)
            verify(!page.actions.confirmationOpened)
        }

        function test_closeAllAnswersAWaitingExport() {
            userPresets(["One", "Two"])
            makePage()
            const target = QKTestRig.scratchFolder("export")
            const folder = folderOf(target)
            const stale = page.vender.getListObjectsOfCurrentSort()[0]
            for (const name of ["One", "Two"]) {
                verify(GmPreset.exportFile(stale.path, folder + "/x.qkpreset"))
                verify(GmPreset.renameFile(folder + "/" + stale.key + ".qkpreset", name))
            }
            chooseMode(2)
            click(page.user, 0)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 1)
            clickOk()
            const dialog = findChild(page.actions, "exportDialog")
            tryCompare(dialog, "visible", true, 5000)
            dialog.selectedFolder = target
            dialog.accept()
            const popup = question("overwriteQuestion")
            tryVerify(() => popup.opened, 10000)
            page.actions.closeAll()
            tryVerify(() => !popup.visible, 5000)
            // The second conflict is asked in turn; closing it too ends the batch.
            tryVerify(() => popup.opened, 10000)
            page.actions.closeAll()
            awaitNoBatch()
            compare(GmPreset.friendlyName(folder + "/One.qkpreset"), stale.key, "nothing replaced")
            compare(GmPreset.friendlyName(folder + "/Two.qkpreset"), stale.key)
        }

        function test_closeAllEndsTheModeAndItsQuestions() {
            userPresets(["A"])
            makePage()
            chooseMode(4)
            click(page.user, 0)
            clickOk()
            tryVerify(() => question("deleteQuestion").opened, 5000)
            page.actions.closeAll()
            tryVerify(() => !question("deleteQuestion").visible, 5000)
            compare(page.menu.selectIndex, -1)
            verify(!page.actions.confirmationOpened)
            compare(keys(page.user), ["A"])
            compare(deletedSpy.count, 0)
        }
    }
}
