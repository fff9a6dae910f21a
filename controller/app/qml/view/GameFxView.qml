import QtQuick
import vxframework 1.0

// Menu page 3 until its controls exist: the title, the area's changed-mark
// and the calls and properties the shell uses.
ContentView {
    property string presetA: ""
    property string presetB: ""
    property string presetC: ""
    // The preset list's edit mode, -1 none.
    property int editIndex: -1
    property bool restoring: false

    signal openSaveToPopup_Setting()

    name: "GAME EFFECT"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_GAME_FX

    function loadPreset(overWrite, notCreate, refreshVender) {}
    function selectLoadPreset() {}
    function settingControllers() {}
    function initBinaural3D() {}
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
