import QtQuick
import vxframework 1.0

// FX 2 of the voice changer: radio voice or tremolo.
VoiceChangerBlock {
    readonly property bool tremolo: type === 1

    typeID: VXParamID.PARAM_VOICE_EFFECT_TYPE
    typeNames: ["RADIO VOICE", "TREMOLO"]

    row1 {
        title: tremolo ? "SPEED" : "FREQUENCY BAND"
        toolTipText: tremolo ? qsTr("41222001") : qsTr("41221001")
        paramID: tremolo ? VXParamID.PARAM_VOICE_EFFECT_TREMOLO_SPEED : VXParamID.PARAM_VOICE_EFFECT_RADIO_CUTOFF
        scaleTop: tremolo ? 0 : 63
        unit: tremolo ? "Hz" : ""
        pattern: tremolo ? /\d{1,2}(\.\d{1,2})?/ : /\d{3}/
    }

    row2 {
        title: tremolo ? "DEPTH" : "DRIVE"
        toolTipText: tremolo ? qsTr("41222002") : qsTr("41221002")
        paramID: tremolo ? VXParamID.PARAM_VOICE_EFFECT_TREMOLO_DEPTH : VXParamID.PARAM_VOICE_EFFECT_RADIO_DRIVE
    }

    row3 {
        title: "LEVEL"
        toolTipText: tremolo ? qsTr("41222003") : qsTr("41221003")
        paramID: tremolo ? VXParamID.PARAM_VOICE_EFFECT_TREMOLO_OUT_LEVEL : VXParamID.PARAM_VOICE_EFFECT_RADIO_OUT_LEVEL
        centre: true
        unit: "dB"
        pattern: decibelEntry
    }
}
