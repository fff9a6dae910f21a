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

// The edit list's actions: the notices on entering a mode, copy, import,
// and export with the overwrite question answered through the real pool
// thread.
PresetListActionsTestCase {
    id: root
    name: "PresetListActions"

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
}
