import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/QKApplication"
import "qrc:/view/common"

// The QK20's microphone effect button with the two radios below it that
// choose what it switches: voice changer 1 as a toggle (FUNC1 = 0), or the
// SE as a momentary button (FUNC1 not 0). Grey connector lines lead from the
// button to the chosen radio, black ones to the other; the label names the
// choice. The button stands at (0, 0); the owner places the radios and the
// label.
Item {
    id: choice

    property real voiceRadioY: 66
    property real seRadioY: 113
    property real labelX: 64
    property real labelY: 17
    property string labelState: "Bold14p"
    property bool toolTipOn: true
    // The effect button is the SE button while FUNC1 is not 0.
    property bool effectIsSe: false
    readonly property alias effectButton: effectButton

    width: 50
    height: seRadioY + 30

    function bindEffectButton() {
        effectIsSe = func1.value() !== 0
        const chosen = effectIsSe ? seRadio : voiceRadio
        chosen.buttonID.checked = true
        effectButton.onRelease = effectIsSe
        effectButton.paramID = effectIsSe ? VXParamID.PARAM_SE_ONF : VXParamID.PARAM_PRESET_VOICE_ONF1
    }

    function chooseEffect(se) {
        func1.setValue(se ? 1 : 0)
        bindEffectButton()
    }

    Component.onCompleted: bindEffectButton()

    VXParameterAccessor {
        id: func1
        paramID: VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC1
        channelNo: 0
        onNotifyParamIDChanged: choice.bindEffectButton()
        onValueChanged: choice.bindEffectButton()
    }

    Connections {
        target: QKApplication
        function onMicEffectOnfChanged() {
            effectButton.onValue = QKApplication.micEffectOnf
        }
    }

    component Line: Rectangle {
        property bool active: false
        color: active ? "#808080" : "black"
    }
    // Down from the button's bottom into the voice radio.
    Line {
        objectName: "voiceBranch"
        active: !choice.effectIsSe
        x: 24
        y: 50
        width: 2
        height: choice.voiceRadioY - y
    }
    // Down the button's left side past the voice radio, then into the SE
    // radio.
    Line {
        objectName: "seBranch"
        active: choice.effectIsSe
        x: 3
        y: 39
        width: 2
        height: choice.seRadioY + 16 - y
    }
    Line {
        active: choice.effectIsSe
        x: 3
        y: choice.seRadioY + 14
        width: 7
        height: 2
    }

    GmRoundButton {
        id: effectButton
        objectName: "micEffectButton"
        mWidth: 50
        mHeight: 50
        channelNo: 0
        source: "qrc:/images/tab_micfx.svg"
        imageWidth: 36
        imageHeight: 36
        imageX: 7
        imageY: 7
    }

    ButtonGroup {
        id: effectRadios
    }
    GmRadioButtonEx {
        id: voiceRadio
        objectName: "voiceRadio"
        x: 10
        y: choice.voiceRadioY
        buttonGroup: effectRadios
    }
    GmRadioButtonEx {
        id: seRadio
        objectName: "seRadio"
        x: 10
        y: choice.seRadioY
        buttonGroup: effectRadios
    }
    Connections {
        target: voiceRadio.buttonID
        function onClicked() {
            choice.chooseEffect(false)
        }
    }
    Connections {
        target: seRadio.buttonID
        function onClicked() {
            choice.chooseEffect(true)
        }
    }

    GmToolTipText {
        objectName: "typeLabel"
        x: choice.labelX
        y: choice.labelY
        state: choice.labelState
        color: "white"
        toolTipOn: choice.toolTipOn
        text: choice.effectIsSe ? "SE" : "VOICE CHANGER ON/OFF"
    }
}
