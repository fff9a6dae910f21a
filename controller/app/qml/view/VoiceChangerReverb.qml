import QtQuick
import vxframework 1.0

// The voice changer's reverb: hall, room or plate, with its delay, time and
// mix.
VoiceChangerBlock {
    typeID: VXParamID.PARAM_VOICE_REV_TYPE
    typeNames: ["HALL", "ROOM", "PLATE"]

    row1 {
        title: "INI.DELAY"
        toolTipText: qsTr("41232001")
        paramID: VXParamID.PARAM_VOICE_REV_INIT_DELAY
        unit: "msec"
        pattern: /\d{1,2}(\.\d)?/
    }

    row2 {
        title: "REVERB TIME"
        toolTipText: qsTr("41232002")
        paramID: VXParamID.PARAM_VOICE_REV_TIME
        unit: "sec"
        pattern: /\d{1,2}(\.\d)?/
    }

    row3 {
        title: "MIX"
        toolTipText: qsTr("41232003")
        paramID: VXParamID.PARAM_VOICE_REV_WET
        scaleTop: 100
    }
}
