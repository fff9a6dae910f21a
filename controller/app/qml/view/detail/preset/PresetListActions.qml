import QtQuick
import QtQuick.Dialogs
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/detail"

// What a preset page's edit list does on its two grids: the notices on
// entering a mode, copy, import, export with its overwrite question,
// delete with its question, the saved order of the user presets, and the
// write error. The page places the grids and the edit list and keeps the
// saved order and the folders in its settings.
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
    readonly property bool confirmationOpened: false

    // The user list changed: the page publishes it.
    signal userListChanged()
    // Marked user presets were deleted: the page chooses anew.
    signal deleted()
    // Sort mode ended with the order saved; changed when it differs.
    signal sortEnded(bool changed)

    // The user grid read anew in the saved order, which then takes the
    // grid's order.
    function reloadUserList() {}
    // The menu's selection changed to a mode (or -1).
    function enterMode(mode) {}
    function ok() {}
    function cancel() {}
    // The name-taken error of the page's editor; closed() follows it.
    function openNameTaken() {}
    signal nameTakenClosed()
    function closeAll() {}
}
