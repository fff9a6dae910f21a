import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/detail"

// The QK20's effect switches on the home page: the microphone effect button
// (voice changer 1, or the SE button while FUNC1 assigns it) with the two
// radios that choose, the voice changer's state and preset, the SE button,
// and the one game effect button that stands for the three slots.
Item {
    id: panel

    property string presetA: ""
    property color presetNameColor: "#b3b3b3"
    property bool toolTipOn: true
    readonly property alias gameEffectOnf: gameEffectButton.onValue
    // The effect button is the SE button while FUNC1 is not 0.
    property bool effectIsSe: false
    property bool controllersSet: false

    width: 960
    height: 540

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

    function switchGameEffectOff() {
        gameEffectButton.onValue = false
    }

    // Once per run, when the shell has placed the page for the model.
    function settingControllers() {
        if (controllersSet)
            return
        controllersSet = true
        gameEffectButton.showSlots()
        gameEffectButton.resetCurrentButton()
        bindEffectButton()
    }

    function showVoiceState() {
        const on = voiceOnf.value() !== 0
        voiceState.text = on ? "ON" : "OFF"
        voiceState.color = on ? Style.current.venderColor : "#b3b3b3"
    }

    Component.onCompleted: {
        bindEffectButton()
        showVoiceState()
    }

    VXParameterAccessor {
        id: func1
        paramID: VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC1
        channelNo: 0
        onNotifyParamIDChanged: panel.bindEffectButton()
        onValueChanged: panel.bindEffectButton()
    }
    VXParameterAccessor {
        id: voiceOnf
        paramID: VXParamID.PARAM_PRESET_VOICE_ONF1
        channelNo: 0
        onNotifyParamIDChanged: panel.showVoiceState()
        onValueChanged: panel.showVoiceState()
    }

    Connections {
        target: QKApplication
        function onMicEffectOnfChanged() {
            effectButton.onValue = QKApplication.micEffectOnf
        }
    }
    Connections {
        target: Style
        function onCurrentChanged() {
            panel.showVoiceState()
        }
    }
    Connections {
        target: Style.current
        function onVenderColorChanged() {
            panel.showVoiceState()
        }
    }

    // The connector lines from the effect button to the radios: the active
    // choice's branch grey, the other black.
    component Line: Rectangle {
        property bool active: false
        color: active ? "#808080" : "black"
    }
    Line {
        objectName: "voiceBranch"
        active: !panel.effectIsSe
        x: 712
        y: 115
        width: 2
        height: 16
    }
    Line {
        objectName: "seBranch"
        active: panel.effectIsSe
        x: 691
        y: 104
        width: 2
        height: 90
    }
    Line {
        active: panel.effectIsSe
        x: 691
        y: 192
        width: 7
        height: 2
    }

    GmRoundButton {
        id: effectButton
        objectName: "micEffectButton"
        x: 688
        y: 65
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
        id: effectChoice
    }
    GmRadioButtonEx {
        id: voiceRadio
        objectName: "voiceRadio"
        x: 698
        y: 131
        buttonGroup: effectChoice
    }
    GmRadioButtonEx {
        id: seRadio
        objectName: "seRadio"
        x: 698
        y: 178
        buttonGroup: effectChoice
    }
    Connections {
        target: voiceRadio.buttonID
        function onClicked() {
            panel.chooseEffect(false)
        }
    }
    Connections {
        target: seRadio.buttonID
        function onClicked() {
            panel.chooseEffect(true)
        }
    }

    GmToolTipText {
        objectName: "typeLabel"
        x: 752
        y: 82
        state: "Bold14p"
        color: "white"
        toolTipOn: panel.toolTipOn
        text: panel.effectIsSe ? "SE" : "VOICE CHANGER ON/OFF"
    }

    GmToolTipText {
        id: voiceChanger
        x: 763
        y: 123
        state: "Bold14p"
        color: "#b3b3b3"
        toolTipOn: panel.toolTipOn
        text: "VOICE CHANGER"
    }
    // Kept clear of the title when the font draws it wider.
    GmToolTipText {
        id: voiceState
        objectName: "voiceState"
        x: Math.max(876, voiceChanger.x + voiceChanger.contentWidth + 6)
        y: 123
        state: "Bold14p"
        toolTipOn: panel.toolTipOn
    }
    GmToolTipText {
        objectName: "voicePresetName"
        x: 763
        y: 144
        width: 192
        state: "Bold14p"
        color: panel.presetNameColor
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        toolTipOn: panel.toolTipOn
        toolTipText: truncated ? text : ""
        text: QKApplication.micEffectVo1CurrentPreset
    }

    GmToolTipText {
        x: 763
        y: 182
        state: "Bold14p"
        color: "#b3b3b3"
        toolTipOn: panel.toolTipOn
        text: "SE"
    }
    GmRoundButton {
        id: seButton
        objectName: "seButton"
        x: 799
        y: 178
        mWidth: 54
        mHeight: 30
        myRadius: 5
        paramID: VXParamID.PARAM_SE_ONF
        channelNo: 0
        source: "qrc:/images/icon_SE_push.svg"
        imageWidth: 24
        imageHeight: 24
        onOnValueChanged: effectButton.onValue = onValue
        Component.onCompleted: onRelease = true
    }

    GameEffectButton {
        id: gameEffectButton
        objectName: "gameEffectButton"
        x: 688
        y: 246
    }
    GmToolTipText {
        objectName: "gameEffectPresetName"
        x: 763
        y: 260
        width: 192
        height: 16
        state: "Bold14p"
        color: panel.presetNameColor
        verticalAlignment: Text.AlignVCenter
        toolTipOn: panel.toolTipOn
        toolTipText: truncated ? text : ""
        text: panel.presetA
    }
}
