import QtQuick
import vxframework 1.0
import "qrc:/view/common/style"
import "MeterCurve.js" as MeterCurve

// The horizontal bar meter of the pages: a level meter in three colour
// zones (type 0) or a stream mixer meter in one colour (type 1).
Item {
    id: gmMeter

    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo
    property alias peekMeter: accessor.peekMeter
    property real mX: 100
    property real mY: 429
    property real mWidth: 460
    property real mHeight: 4
    property real mLowWidth: 149
    property real mMidWidth: 271
    property real mHiWidth: 52
    property real okMeterX: 144
    property real overMeterX: 409
    property int type: 0
    property bool fxOn: false
    // The level bar's width in pixels.
    property int position: 0
    readonly property color streamColor: fxOn ? Style.current.okStrmMeterColor
                                              : Style.current.disableStrmMeterColor

    function meterPosition(db, length) {
        return MeterCurve.meterPosition(db, length, 0.5)
    }

    // Unbound, the accessor reads 0 dB: the bar stays empty instead of full.
    function updateValue() {
        position = accessor.isActive() ? Math.trunc(meterPosition(accessor.value(), mWidth)) : 0
    }

    VXMeterDataAccessor {
        id: accessor

        onNotifyParamIDChanged: gmMeter.updateValue()
        onValueChanged: gmMeter.updateValue()
    }

    Rectangle {
        id: groove

        x: gmMeter.mX
        y: gmMeter.mY
        width: gmMeter.mWidth
        height: gmMeter.mHeight
        radius: 10
        color: Style.current.ofMeterColor

        Rectangle {
            id: bar

            objectName: "bar"
            width: gmMeter.position
            height: parent.height
            radius: 10
            clip: true
            color: gmMeter.type === 1 ? gmMeter.streamColor : "transparent"

            Rectangle {
                visible: gmMeter.type === 0
                width: gmMeter.mLowWidth
                height: parent.height
                radius: 10
                color: Style.current.lowMeterColor
            }
            Rectangle {
                visible: gmMeter.type === 0
                x: gmMeter.overMeterX - 1
                width: gmMeter.mHiWidth
                height: parent.height
                radius: 10
                color: Style.current.overMeterColor
            }
            Rectangle {
                visible: gmMeter.type === 0
                x: gmMeter.okMeterX
                width: gmMeter.mMidWidth
                height: parent.height
                color: Style.current.okMeterColor
            }
            // Squares the bar's right end; a level meter's zones, clipped,
            // end square by themselves.
            Rectangle {
                objectName: "endPiece"
                x: bar.width - 2
                width: 6
                height: 6
                visible: bar.width > 2 && bar.width < gmMeter.mWidth
                color: gmMeter.type === 1 ? gmMeter.streamColor : "transparent"
            }
        }
    }
}
