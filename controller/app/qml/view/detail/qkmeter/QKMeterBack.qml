import QtQuick
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/common/MeterCurve.js" as MeterCurve
import "SurroundMeter.js" as SurroundMeter

// The surround meter disc: the seven surround channels of the computer's
// playback (meterType true) or the HDMI input, drawn as ripples.
GmImage {
    id: back

    property bool meterType: false
    property alias meterX: meter.x
    property alias meterY: meter.y
    // The seven accessors, in the order of SurroundMeter.channels.
    readonly property var accessors: {
        const list = []
        for (let i = 0; i < accessorObjects.count; ++i)
            list.push(accessorObjects.objectAt(i))
        return list
    }
    readonly property alias rippleCount: meter.rippleCount

    width: 85
    height: 85
    source: Style.current.collabo ? "qrc:/images/collab_svg/meter/meter_back.svg"
                                  : "qrc:/images/meter_back.svg"

    function meterPosition(db, length) {
        return MeterCurve.meterPosition(db, length, 0)
    }

    function clear() {
        meter.clear()
    }

    // A hidden disc sends out no ripples: its canvas would still ask the
    // window for frames.
    function updateMeter(count) {
        if (!visible || opacity === 0)
            return
        meter.levels = accessors.map(accessor => meterPosition(accessor.value(), 1))
        meter.updateMeter(count)
    }

    Instantiator {
        id: accessorObjects

        model: SurroundMeter.channels
        delegate: VXMeterDataAccessor {
            required property var modelData

            paramID: back.meterType ? VXMeterID.PARAM_PC_IN : VXMeterID.PARAM_HDMI_IN
            channelNo: modelData.meterChannel
        }
    }

    QKMeter {
        id: meter

        objectName: "rippleMeter"
        width: 85
        height: 85
    }
}
