import QtQuick
import vxframework 1.0

// Menu page 4 until its controls exist: the title, the area's changed-mark
// and the calls and properties the shell uses.
ContentView {
    property bool presetDialog: false
    // The preset list's edit mode, -1 none.
    property int editIndex: -1
    readonly property bool confirmationOpeneds: confirmationOpened

    signal openSaveToPopup_Setting()

    name: "HEADPHONE MONITOR SETTINGS"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_MONITOR

    function selectLoadPreset(overWrite) {}
    function terminate() {}

    function presetEditCancel() {
        editIndex = -1
    }

    function closeSetting() {
        return false
    }

    function closeConfirmation() {
        closeMessage()
    }
}
