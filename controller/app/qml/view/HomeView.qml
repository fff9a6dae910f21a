import QtQuick

// Menu page 0 until its panels exist: the shell's calls land here and do
// nothing yet. The page inverts micSwitch and hpSwitch to ask for pages 1
// and 4.
ContentView {
    id: homeView

    property bool micSwitch: false
    property bool hpSwitch: false
    property string presetA: ""
    property string presetB: ""
    property string presetC: ""

    function setPrestA(name) {
        presetA = name
    }

    function setPrestB(name) {
        presetB = name
    }

    function setPrestC(name) {
        presetC = name
    }

    function chanegeMonitorSelect() {}
    function updateLogoVersionPosition(menuText) {}
    function switchingPreset(n) {}
    function updateFirmwareVer() {}
    function updateMeter() {}

    function closeConfirmation() {
        closeMessage()
    }
}
