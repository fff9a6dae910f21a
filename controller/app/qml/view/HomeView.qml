import QtQuick
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common/style"

// Menu page 0 until its panels exist: the shell's calls land here, and the
// keys "1" to "3" already switch the game effects. The page inverts
// micSwitch and hpSwitch to ask for pages 1 and 4.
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

    // The QK10 has three game effect slots, the QK20 one.
    function switchingPreset(n) {
        if (Style.current.productID === ProductID.PID_QK20 && n !== 0)
            return
        const slot = [gameEffectA, gameEffectB, gameEffectC][n === 2 || n === 1 ? n : 0]
        slot.setValue(slot.value() === 0 ? 1 : 0)
    }

    function updateFirmwareVer() {}
    function updateMeter() {}

    function closeConfirmation() {
        closeMessage()
    }

    VXParameterAccessor {
        id: gameEffectA
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFA
        channelNo: 0
    }
    VXParameterAccessor {
        id: gameEffectB
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFB
        channelNo: 0
    }
    VXParameterAccessor {
        id: gameEffectC
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFC
        channelNo: 0
    }
}
