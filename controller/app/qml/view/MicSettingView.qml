import QtQuick
import vxframework 1.0

// Menu page 1 until its controls exist: the title, the area's changed-mark
// and the calls the shell makes.
ContentView {
    property bool notNextPreset: false

    signal openSaveToPopup_Setting()

    name: "MIC SETTINGS"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_MIC

    function selectLoadPreset(overWrite) {}
    function terminate() {}
    function updateMeter() {}

    // No editor yet, so nothing to close.
    function closeSetting() {
        return false
    }

    function closeConfirmation() {
        closeMessage()
    }
}
