import QtQuick
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// Menu page 5: the mix the mixer sends to a streaming program. Three input
// rows (microphone, chat voice, game) with their stereo meters, and the
// output section: the QK10's USB and HDMI stream outputs, the stream
// monitor and the stream's own meter. The QK20 artwork leaves the rows
// unframed, so the page draws one input frame around them.
ContentView {
    id: streamView

    readonly property bool qk20: Style.current.productID === ProductID.PID_QK20
    property color fontColor: "#e6e6e6"
    readonly property alias micRow: micRow
    readonly property alias voiceRow: voiceRow
    readonly property alias gameRow: gameRow
    readonly property alias outputFrame: outputFrame

    name: "STREAMING OUTPUT MIXER"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_STREAMING

    // On the shell's meter tick. A page off screen leaves its bars as they
    // are, and brings them up to date when it shows again.
    function updateMeter() {
        if (!visible)
            return
        micRow.updateMeter()
        voiceRow.updateMeter()
        gameRow.updateMeter()
        outputLeft.updateValue()
        outputRight.updateValue()
    }

    onVisibleChanged: updateMeter()

    function monitorOff() {
        monitorButton.setValue(0)
    }

    function closeConfirmation() {
        closeMessage()
    }

    function updateMonitorIcons() {
        const speakers = monitorSelect.value() !== 0
        monitorButton.sourceOn = speakers ? "qrc:/images/btn_spk_on.svg" : "qrc:/images/btn_hp_on.svg"
        monitorButton.sourceOff = speakers ? "qrc:/images/btn_spk_off.svg" : "qrc:/images/btn_hp_off.svg"
    }

    // RESET discards the areas whose changed flag is set; of them this page
    // owns the streaming area, bit 4 of the category.
    onPressedChanged: pageFunctions.sendDiscardConfig(dirtyStreaming.value() << 4)
    Component.onCompleted: updateMonitorIcons()

    FunctionAccessor { id: pageFunctions }

    VXParameterAccessor {
        id: dirtyStreaming
        paramID: VXParamID.PARAM_DIRTY_FLAG_STREAMING
        channelNo: 0
    }

    VXParameterAccessor {
        id: monitorSelect
        paramID: VXParamID.PARAM_MONITOR_SELECT
        channelNo: 0
        onNotifyParamIDChanged: streamView.updateMonitorIcons()
        onValueChanged: streamView.updateMonitorIcons()
    }

    GroupFrame {
        id: inputFrame
        objectName: "inputFrame"
        x: 160
        y: 68
        width: 648
        height: 285
        visible: streamView.qk20

        Rectangle {
            y: 49
            width: parent.width
            height: 1
            color: parent.border.color
        }
        Repeater {
            model: [127, 205]
            Rectangle {
                required property int modelData
                x: 44
                y: modelData
                width: inputFrame.width - x
                height: 1
                color: inputFrame.border.color
            }
        }
    }

    GmText {
        objectName: "inputLabel"
        x: streamView.qk20 ? 178 : 168
        y: streamView.qk20 ? 79 : 65
        state: "Bold18p"
        color: streamView.fontColor
        text: "INPUT"
    }

    FunctionBackFrameStreamMixer {
        id: micRow
        objectName: "micRow"
        x: 160
        y: streamView.qk20 ? 124 : 93
        title: "MIC"
        toolTipOn: streamView.toolTipOn
        toolTipText: qsTr("66100000")
        visibleBtnTip: streamView.toolTipOn
        lkbuttonTipText: qsTr("66140000")
        visibleLButtonname: false
        buttonLink: VXParamID.PARAM_STREAMING_MIC_LINK
        buttonR: VXParamID.PARAM_STREAMING_MIC_MUTE
        paramSlider: VXParamID.PARAM_STREAMING_MIC_LEVEL
        meterL: VXMeterID.PARAM_STREAM_MIX
        meterChL: 0
        meterChR: 1
        lmeterY: streamView.qk20 ? 12 : 11
        rmeterY: streamView.qk20 ? 26 : 27
    }

    FunctionBackFrameStreamMixer {
        id: voiceRow
        objectName: "voiceRow"
        x: 160
        y: streamView.qk20 ? 198 : 181
        title: "VOICE"
        toolTipOn: streamView.toolTipOn
        toolTipText: qsTr("66200000")
        lbuttonTipText: qsTr("66210000")
        visibleBtnTip: streamView.toolTipOn
        lkbuttonTipText: qsTr("66250000")
        buttonLink: VXParamID.PARAM_STREAMING_VOICE_LINK
        buttonL: VXParamID.PARAM_STREAMING_VOICE_FX
        buttonR: VXParamID.PARAM_STREAMING_VOICE_MUTE
        paramSlider: VXParamID.PARAM_STREAMING_VOICE_LEVEL
        meterL: VXMeterID.PARAM_STREAM_MIX
        meterChL: 2
        meterChR: 3
        lmeterY: streamView.qk20 ? 10 : 11
        rmeterY: streamView.qk20 ? 26 : 27
    }

    FunctionBackFrameStreamMixer {
        id: gameRow
        objectName: "gameRow"
        x: 160
        y: streamView.qk20 ? 279 : 269
        title: "GAME"
        toolTipOn: streamView.toolTipOn
        toolTipText: qsTr("66300000")
        lbuttonTipText: qsTr("66310000")
        visibleBtnTip: streamView.toolTipOn
        lkbuttonTipText: qsTr("66350000")
        buttonLink: VXParamID.PARAM_STREAMING_GAME_LINK
        buttonL: VXParamID.PARAM_STREAMING_GAME_FX
        buttonR: VXParamID.PARAM_STREAMING_GAME_MUTE
        paramSlider: VXParamID.PARAM_STREAMING_GAME_LEVEL
        meterL: VXMeterID.PARAM_STREAM_MIX
        meterChL: 4
        meterChR: 5
        lmeterY: streamView.qk20 ? 9 : 11
        rmeterY: streamView.qk20 ? 25 : 27
    }

    GmText {
        objectName: "outputLabel"
        x: streamView.qk20 ? 178 : 168
        y: streamView.qk20 ? 388 : 347
        state: "Bold18p"
        color: streamView.fontColor
        text: "OUTPUT"
    }

    GroupFrame {
        id: outputFrame
        objectName: "outputFrame"
        x: 160
        y: streamView.qk20 ? 377 : 375
        width: 648
        height: streamView.qk20 ? 129 : 139

        Rectangle {
            y: 49
            width: parent.width
            height: 1
            color: parent.border.color
            visible: streamView.qk20
        }

        GmToolTipText {
            objectName: "usbLabel"
            x: 28
            y: 20
            visible: !streamView.qk20
            state: "Bold18p"
            color: streamView.fontColor
            text: "USB"
            toolTipOn: streamView.toolTipOn
            toolTipText: qsTr("67100000")
        }

        GmToolTipText {
            objectName: "hdmiLabel"
            x: 28
            y: 66
            visible: !streamView.qk20
            state: "Bold18p"
            color: streamView.fontColor
            text: "HDMI"
            toolTipOn: streamView.toolTipOn
            toolTipText: qsTr("67200000")
        }

        // Turning the USB output on asks first: the rights notice's OK (or
        // its suppression) switches it on, and the echo sets the switch.
        GmSwitch {
            id: usbSwitch
            objectName: "usbSwitch"
            x: 167
            y: 20
            visible: !streamView.qk20
            paramID: VXParamID.PARAM_STREAMING_USB_OUT_ONF
            channelNo: 0
            parentOn: true
            onToggledChanged: {
                if (!checked)
                    return
                checked = false
                streamView.copyrightMessageOpen()
            }
        }

        GmSwitch {
            objectName: "hdmiSwitch"
            x: 167
            y: 66
            visible: !streamView.qk20
            paramID: VXParamID.PARAM_STREAMING_HDMI_OUT_ONF
            channelNo: 0
        }

        GmButton {
            id: monitorButton
            objectName: "monitorButton"
            x: streamView.qk20 ? 105 : 308
            y: streamView.qk20 ? 67 : 13
            width: 144
            leftPadding: 20
            paramID: VXParamID.PARAM_STREAMING_MONITOR
            channelNo: 0
            text: "MONITOR"
            textHorizontalAlignment: Text.AlignLeft
            visibleImage: true
            toolTipOn: streamView.toolTipOn
            toolTipText: qsTr("67300000")
        }

        Rectangle {
            objectName: "separator"
            x: 308
            y: 69
            width: outputFrame.width - x
            height: 1
            color: micRow.border.color
        }

        GmMeter {
            id: outputLeft
            objectName: "outputMeterL"
            type: 1
            fxOn: true
            mX: 334
            mY: streamView.qk20 ? 79 : 93
            mWidth: 296
            paramID: VXMeterID.PARAM_STREAM_MIX
            channelNo: 6
        }

        GmMeter {
            id: outputRight
            objectName: "outputMeterR"
            type: 1
            fxOn: true
            mX: 334
            mY: streamView.qk20 ? 95 : 109
            mWidth: 296
            paramID: VXMeterID.PARAM_STREAM_MIX
            channelNo: 7
        }

        GmText {
            x: 308
            y: streamView.qk20 ? 72 : 86
            state: "Regular12p"
            color: streamView.fontColor
            text: "L"
        }

        GmText {
            x: 308
            y: streamView.qk20 ? 88 : 102
            state: "Regular12p"
            color: streamView.fontColor
            text: "R"
        }
    }
}
