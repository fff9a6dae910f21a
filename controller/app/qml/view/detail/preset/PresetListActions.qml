import QtQuick
import QtQuick.Dialogs
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/detail"
import "qrc:/view/common/PresetOrder.js" as PresetOrder

// What a preset page's edit list does on its two grids: the notices on
// entering a mode, copy, import, export with its overwrite question,
// delete with its question, the saved order of the user presets, and the
// write error. The page places the grids and the edit list and keeps the
// saved order and the folders in its settings.
//
// How a page uses it:
// - The page binds its own editIndex to the menu's selectIndex and both
//   grids' editIndex to its editIndex; the actions never set editIndex.
// - The actions follow the menu themselves (its selection, OK and EXIT) and
//   enable OK/EXIT while either grid has a mark (the EXIT of Sort always):
//   the page does not call enterMode, ok or cancel on those changes. It
//   calls cancel() to end the edit list from outside (presetEditCancel) and
//   closeAll() from closeConfirmation.
// - The page's Settings declares sortKey as a `var` list and importKey and
//   exportKey as `url` properties.
// - After a change of the user list the actions have already reloaded it
//   and stored its order; the page publishes it on userListChanged() and
//   deleted(), and on sortEnded(changed) when changed.
// - Place it at the page's origin or anywhere: its questions stand on the
//   page.
Item {
    id: actions

    // The page (a ContentView) whose notices and focus the modes use.
    property var page: null
    property var venderGrid: null
    property var userGrid: null
    property var menu: null
    property string presetPass: ""
    // The user folder's list type, e.g. GmPreset.PresetType_GameFxUser.
    property int userListType: -1
    // What an imported file must be (isEffectPreset's kind: 2 game effect,
    // 3 monitor EQ) and which overwrite question the export asks.
    property int presetKind: -1
    property bool gameExport: false
    // The page's settings store (a Settings object) and the keys in it of
    // the saved order (a list of UUIDs) and the last import and export
    // folders.
    property var settings: null
    property string sortKey: ""
    property string importKey: ""
    property string exportKey: ""
    readonly property bool confirmationOpened: nameTakenPopup.visible || deletePopup.visible
                                               || writeErrorPopup.visible || refusedPopup.visible
                                               || overwritePopup.visible
    // The user preset chosen when Sort began, chosen again when it ends,
    // as the sort moves the presets under the grid's chosen index.
    property string sortStartName: ""
    // The export batch waits for the write error to be closed.
    property bool exportWaits: false
    readonly property bool hasMark: venderGrid !== null && userGrid !== null
                                    && (venderGrid.isExistSelect() || userGrid.isExistSelect())

    // The user list changed: the page publishes it.
    signal userListChanged()
    // Marked user presets were deleted: the page chooses anew.
    signal deleted()
    // Sort mode ended with the order saved; changed when it differs.
    signal sortEnded(bool changed)

    // The stored order as a list of strings: a settings file is the user's
    // to edit, and a one-element list reads back as a plain string.
    function savedOrder() {
        const stored = settings ? settings[sortKey] : undefined
        if (typeof stored === "string")
            return stored === "" ? [] : [stored]
        if (!stored || typeof stored.length !== "number")
            return []
        const order = []
        for (let i = 0; i < stored.length; ++i) {
            if (typeof stored[i] === "string")
                order.push(stored[i])
        }
        return order
    }

    // Only a local folder's URL is taken from the store.
    function storedFolder(key) {
        const stored = settings ? settings[key] : undefined
        const folder = stored ? stored.toString() : ""
        return GmPreset.pass(folder) !== "" ? folder : ""
    }

    function currentOrder() {
        return GmPreset.uuidListFrom(userGrid.getListObjectsOfCurrentSort())
    }

    // The user grid read anew in the saved order, which then takes the
    // grid's order.
    function reloadUserList() {
        userGrid.fileList(GmPreset.presetList(userListType, savedOrder()))
        settings[sortKey] = currentOrder()
    }

    // The factory presets of the list that the names give, in their order;
    // others are not shown.
    function inFactoryOrder(list, names) {
        return PresetOrder.named(list, names)
    }

    // A name is taken by a user preset (the edited one, given by its file,
    // aside) or by a factory preset, without regard to case.
    function nameTaken(name, editedPath) {
        const editing = editedPath !== ""
        return GmPreset.isFriend(editing ? editedPath : GmPreset.presetPass(true, presetPass) + "/", name, editing)
               || GmPreset.isFriend(GmPreset.presetPass(false, presetPass) + "/", name, false)
    }

    function takeFocusUnless(noticeOpened) {
        if (!noticeOpened)
            page.forceActiveFocus()
    }

    // The menu's selection changed to a mode (or -1).
    function enterMode(mode) {
        switch (mode) {
        case EditListMenu.Copy_Mode:
            takeFocusUnless(page.copyMessageOpen())
            break
        case EditListMenu.Import_Mode:
            openDialog(importDialog, importKey)
            break
        case EditListMenu.Export_Mode:
            takeFocusUnless(page.exportMessageOpen())
            break
        case EditListMenu.Sort_Mode:
            sortStartName = userGrid.presetName()
            break
        case EditListMenu.Delete_Mode:
            takeFocusUnless(page.deleteMessageOpen())
            break
        }
    }

    function openDialog(dialog, key) {
        const folder = storedFolder(key)
        if (folder !== "")
            dialog.currentFolder = folder
        dialog.open()
    }

    function ok() {
        switch (menu.selectIndex) {
        case EditListMenu.Copy_Mode:
            copyMarked()
            break
        case EditListMenu.Export_Mode:
            openDialog(exportDialog, exportKey)
            break
        case EditListMenu.Delete_Mode:
            deletePopup.open()
            break
        }
    }

    function cancel() {
        if (menu.selectIndex === EditListMenu.Sort_Mode)
            endSort()
        menu.closeEditList()
    }

    function endSort() {
        const order = currentOrder()
        const changed = page.compareList(order, savedOrder())
        settings[sortKey] = order
        if (sortStartName !== "")
            userGrid.selectIndex(sortStartName)
        sortEnded(changed)
    }

    // One message tells of any preset that could not be copied.
    function copyMarked() {
        const vendorCopied = venderGrid.copyFiles()
        const userCopied = userGrid.copyFiles()
        menu.closeEditList()
        reloadUserList()
        userListChanged()
        if (!vendorCopied || !userCopied)
            writeErrorPopup.open()
    }

    function deleteMarked() {
        userGrid.deleteFiles()
        menu.closeEditList()
        reloadUserList()
        deleted()
    }

    function folderOf(fileUrl) {
        const text = fileUrl.toString()
        return text.substring(0, text.lastIndexOf("/"))
    }

    function nameOf(fileUrl) {
        const text = fileUrl.toString()
        return decodeURIComponent(text.substring(text.lastIndexOf("/") + 1))
    }

    // A file that is no preset of the page's kind (another kind, or one
    // that cannot be read) is refused and named in one message; another
    // tells of any that could not be written.
    function importFiles(files) {
        if (files.length > 0)
            settings[importKey] = folderOf(files[0])
        let failed = false
        const refused = []
        for (const file of files) {
            if (!GmPreset.isEffectPreset(file, presetKind))
                refused.push(nameOf(file))
            else if (!GmPreset.copyFileToFolder(file, presetPass, 1, true))
                failed = true
        }
        if (failed)
            writeErrorPopup.open()
        if (refused.length > 0) {
            refusedPopup.upperText = qsTr("15300031").arg(refused.join("\n"))
            refusedPopup.open()
        }
        reloadUserList()
        userListChanged()
        cancel()
    }

    function exportMarked(folder) {
        settings[exportKey] = folder
        if (!userGrid.exportFiles(folder, gameExport))
            writeErrorPopup.open()
        reloadUserList()
        cancel()
    }

    function askOverwrite(name) {
        overwritePopup.upperText = qsTr("15300011").arg(name)
        overwritePopup.open()
    }

    function reportExportError() {
        exportWaits = true
        writeErrorPopup.open()
    }

    // The name-taken error of the page's editor; closed() follows it.
    function openNameTaken() {
        nameTakenPopup.open()
    }
    signal nameTakenClosed()

    function closeAll() {
        for (const popup of [nameTakenPopup, deletePopup, writeErrorPopup, refusedPopup, overwritePopup])
            popup.close()
        importDialog.close()
        exportDialog.close()
        cancel()
    }

    Connections {
        target: actions.menu
        function onSelectIndexChanged() {
            actions.enterMode(actions.menu.selectIndex)
        }
        function onOkChanged() {
            actions.ok()
        }
        function onCancelChanged() {
            actions.cancel()
        }
    }

    // Whichever notice closes, the page takes the keys again.
    Connections {
        target: actions.page
        function onCopyMessageCloseChanged() {
            actions.page.forceActiveFocus()
        }
        function onDeleteMessageCloseChanged() {
            actions.page.forceActiveFocus()
        }
        function onExportMessageCloseChanged() {
            actions.page.forceActiveFocus()
        }
    }

    // Every grid relays the store's export signals; the user grid's pair of
    // the page's own kind is answered here.
    Connections {
        target: actions.userGrid
        function onOpenOverWriteGameMessage(name) {
            if (actions.gameExport)
                actions.askOverwrite(name)
        }
        function onOpenOverWriteHpMessage(name) {
            if (!actions.gameExport)
                actions.askOverwrite(name)
        }
        function onOpenFileWriteErrorGameMessage() {
            if (actions.gameExport)
                actions.reportExportError()
        }
        function onOpenFileWriteErrorHpMessage() {
            if (!actions.gameExport)
                actions.reportExportError()
        }
    }

    // Sort has EXIT alone, which acts on no mark: a sort that marked
    // nothing still ends.
    Binding {
        target: actions.menu
        property: "okCancelEnable"
        value: actions.hasMark || (actions.menu !== null && actions.menu.selectIndex === EditListMenu.Sort_Mode)
    }

    GmFileDialog {
        id: importDialog
        objectName: "importDialog"
        title: "Import Preset"
        fileMode: FileDialog.OpenFiles
        onAccepted: actions.importFiles(selectedFiles)
        onRejected: actions.cancel()
    }

    FolderDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: "Export Preset"
        onAccepted: actions.exportMarked(selectedFolder)
        onRejected: actions.cancel()
    }

    SaveMessagePopup {
        id: nameTakenPopup
        objectName: "nameTaken"
        parent: actions.page
        specified: 4
        buttons: 0
        upperText: qsTr("15300001")
        rButtonText: "OK"
        onClosed: actions.nameTakenClosed()
    }

    SaveMessagePopup {
        id: deletePopup
        objectName: "deleteQuestion"
        parent: actions.page
        specified: 3
        buttons: 1
        upperText: qsTr("15200003")
        lowerText: qsTr("15100000")
        lowerVisible: true
        cButtonText: "CANCEL"
        rButtonText: "OK"
        onClickedRbuttonChanged: actions.deleteMarked()
        onClickedCbuttonChanged: actions.cancel()
    }

    SaveMessagePopup {
        id: writeErrorPopup
        objectName: "writeError"
        parent: actions.page
        specified: 3
        buttons: 0
        upperText: qsTr("15300010")
        rButtonText: "OK"
        onClosed: {
            if (!actions.exportWaits)
                return
            actions.exportWaits = false
            GmPreset.wakeApp()
        }
    }

    SaveMessagePopup {
        id: refusedPopup
        objectName: "importRefused"
        parent: actions.page
        specified: 3
        buttons: 0
        rButtonText: "OK"
    }

    // Closing it any way answers the waiting export batch.
    SaveMessagePopup {
        id: overwritePopup
        objectName: "overwriteQuestion"
        parent: actions.page
        specified: 2
        buttons: 1
        lowerText: qsTr("15300012")
        lowerVisible: true
        checkbox: true
        checkboxText: qsTr("15300013")
        notNext: false
        cButtonText: "SKIP"
        rButtonText: "OK"
        Component.onCompleted: settingOverWriteMsgProperty()
        onClickedRbuttonChanged: GmPreset.setOverWrite(true)
        onClosed: {
            GmPreset.setSkip(getCheckBox().checked)
            GmPreset.wakeApp()
        }
    }
}
