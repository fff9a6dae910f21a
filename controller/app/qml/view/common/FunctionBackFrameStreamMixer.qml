import QtQuick
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common/style"

// One input row of the stream output mixer: link (QK20 only), FX and mute
// buttons, a stereo meter and the level slider. While the link is on, the
// mixer's own knob sets the level and the slider is disabled.
GroupFrame {
    id: frame

    readonly property bool qk20: Style.current.productID === ProductID.PID_QK20

    property alias buttonLink: link.paramID
    property string lkbuttonTipText: ""
    property bool visibleBtnTip: true
    // The mute button's tool tip; it has no text of its own.
    property string toolTipBtnText: ""
    property alias buttonL: fx.paramID
    property string lbuttonTipText: ""
    property bool visibleLButtonname: true
    property alias buttonR: mute.paramID
    property bool visibleRButtonname: true

    property int meterL: VXMeterID.PARAM_INDEX_MAX
    property int meterR: VXMeterID.PARAM_INDEX_MAX
    property int meterChL: 0
    property int meterChR: 1
    property real lmeterY: 12
    property real rmeterY: 25

    property alias paramSlider: slider.paramID

    function updateMeter() {
        left.updateValue()
        right.updateValue()
    }

    width: 648
    height: 70
    // The QK20's artwork draws the rows' frames itself.
    borderOnly: qk20
    border.width: qk20 ? 0 : 1

    GmButton {
        id: link
        objectName: "link"
        x: 98
        y: 12
        width: 51
        visible: frame.qk20
        channelNo: 0
        visibleImage: true
        sourceOn: "qrc:/images/icon_link.svg"
        sourceOff: "qrc:/images/icon_link.svg"
        toolTipOn: frame.visibleBtnTip
        toolTipText: frame.lkbuttonTipText
    }

    GmButton {
        id: fx
        objectName: "fx"
        x: frame.qk20 ? 156 : 117
        y: 12
        width: frame.qk20 ? 51 : 80
        visible: frame.visibleLButtonname
        channelNo: 0
        text: "FX"
        toolTipOn: frame.toolTipOn
        toolTipText: frame.lbuttonTipText
    }

    GmButton {
        id: mute
        objectName: "mute"
        x: frame.qk20 ? 214 : 210
        y: 12
        width: 51
        visible: frame.visibleRButtonname
        channelNo: 0
        visibleImage: true
        sourceOn: "qrc:/images/btn_mute_on.svg"
        sourceOff: "qrc:/images/btn_mute_off.svg"
        toolTipOn: frame.toolTipOn
        toolTipText: frame.toolTipBtnText
    }

    GmMeter {
        id: left
        objectName: "meterL"
        type: 1
        mX: 334
        mY: frame.lmeterY
        mWidth: 296
        paramID: frame.meterL
        channelNo: frame.meterChL
        fxOn: !mute.onValue
    }

    GmMeter {
        id: right
        objectName: "meterR"
        type: 1
        mX: 334
        mY: frame.rmeterY
        mWidth: 296
        paramID: frame.meterR !== VXMeterID.PARAM_INDEX_MAX ? frame.meterR : frame.meterL
        channelNo: frame.meterChR
        fxOn: !mute.onValue
    }

    Rectangle {
        objectName: "overMark"
        x: 334 + 296 * 0.9 - width / 2
        y: (frame.lmeterY + frame.rmeterY + 4) / 2 - height / 2
        width: 5
        height: 5
        radius: width / 2
        color: "#666666"
    }

    Rectangle {
        objectName: "sliderGroove"
        x: 334
        y: 53
        width: 296
        height: 4
        radius: 10
        color: "black"
    }

    GmEditedSlider {
        id: slider
        objectName: "slider"
        channelNo: 0
        sliderX: 336
        sliderY: 43
        sliderWidth: 292
        lineOn: true
        visibleEdit: false
        levelSlider: true
        defaultZero: frame.qk20
        enableFlag: !link.onValue
    }

    GmText {
        x: 308
        y: 3
        state: "Regular12p"
        color: frame.fontColor
        text: "L"
    }
    GmText {
        x: 308
        y: 19
        state: "Regular12p"
        color: frame.fontColor
        text: "R"
    }
    GmText {
        x: 280
        y: 46
        state: "Regular12p"
        color: frame.fontColor
        text: "LEVEL"
    }
}
