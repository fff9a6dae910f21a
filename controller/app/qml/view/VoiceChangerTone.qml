import QtQuick
import vxframework 1.0

// The voice changer's tone control: the gains of three bands.
VoiceChangerBlock {
    row1 {
        title: "HIGH"
        paramID: VXParamID.PARAM_VOICE_TC_HI_GAIN
        centre: true
        unit: "dB"
        pattern: decibelEntry
    }

    row2 {
        title: "MID"
        paramID: VXParamID.PARAM_VOICE_TC_MD_GAIN
        centre: true
        unit: "dB"
        pattern: decibelEntry
    }

    row3 {
        title: "LOW"
        paramID: VXParamID.PARAM_VOICE_TC_LO_GAIN
        centre: true
        unit: "dB"
        pattern: decibelEntry
    }
}
