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

// The edit list's actions: delete with its question, the saved order kept
// across instances, the write error, the name-taken error and closing it
// all.
PresetListActionsTestCase {
    id: root
    name: "PresetListOrderAndErrors"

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
