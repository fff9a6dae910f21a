import QtQuick
import vxframework 1.0

// Menu page 2 until its controls exist: the title, the area's changed-mark
// and the calls the shell makes.
ContentView {
    property bool notNextPreset: false

    signal openSaveToPopup_Setting()

    name: "MIC EFFECT"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_MIC_FX

    function selectLoadPreset(overWrite) {}
    function terminate() {}

    function closeSetting() {
        return false
    }

    function closeConfirmation() {
        closeMessage()
    }
}
