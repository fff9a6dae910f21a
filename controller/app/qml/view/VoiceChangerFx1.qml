import QtQuick
import vxframework 1.0

// FX 1 of the voice changer: transpose with formant, or dual pitch.
VoiceChangerBlock {
    readonly property bool dualPitch: type === 1

    typeID: VXParamID.PARAM_VOICE_TRANS_TYPE
    typeNames: ["TRANSPOSE", "DUAL PITCH"]

    row1 {
        title: dualPitch ? "PITCH1" : "TRANSPOSE"
        toolTipText: dualPitch ? qsTr("41212001") : qsTr("41211001")
        paramID: dualPitch ? VXParamID.PARAM_VOICE_TRANS_PITCH_PITCH1 : VXParamID.PARAM_VOICE_TRANS_HARM_TRANSPOSE
        centre: true
        pattern: /-?\d{1,2}/
    }

    row2 {
        title: dualPitch ? "PITCH2" : "FORMANT"
        toolTipText: dualPitch ? qsTr("41212002") : qsTr("41211002")
        paramID: dualPitch ? VXParamID.PARAM_VOICE_TRANS_PITCH_PITCH2 : VXParamID.PARAM_VOICE_TRANS_HARM_FORMANT
        centre: true
        pattern: /-?\d{1,2}/
    }

    row3 {
        title: "LEVEL"
        toolTipText: dualPitch ? qsTr("41212003") : qsTr("41211003")
        paramID: dualPitch ? VXParamID.PARAM_VOICE_TRANS_PITCH_OUT_LEVEL : VXParamID.PARAM_VOICE_TRANS_HARM_OUT_LEVEL
        centre: true
        unit: "dB"
        pattern: decibelEntry
    }
}
