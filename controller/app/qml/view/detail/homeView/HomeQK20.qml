import QtQuick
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
    property bool controllersSet: false

    width: 960
    height: 540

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
        effectChoice.bindEffectButton()
    }

    function showVoiceState() {
        const on = voiceOnf.value() !== 0
        voiceState.text = on ? "ON" : "OFF"
        voiceState.color = on ? Style.current.venderColor : "#b3b3b3"
    }

    Component.onCompleted: showVoiceState()

    VXParameterAccessor {
        id: voiceOnf
        paramID: VXParamID.PARAM_PRESET_VOICE_ONF1
        channelNo: 0
        onNotifyParamIDChanged: panel.showVoiceState()
        onValueChanged: panel.showVoiceState()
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

    MicEffectChoice {
        id: effectChoice
        x: 688
        y: 65
        toolTipOn: panel.toolTipOn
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
        onOnValueChanged: effectChoice.effectButton.onValue = onValue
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
