import QtQuick
import QtQuick.Controls.Basic
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The state of the HDMI input signal, as the mixer last reported it. Only
// Escape or CLOSE close it.
Popup {
    id: hdmiInfoView

    property var lines: []

    function refresh() {
        lines = ["VIDEO : " + GmHdmiInfo.resolution() + " " + GmHdmiInfo.refreshRate(),
                 "COLOR : " + GmHdmiInfo.colorSpace() + " " + GmHdmiInfo.colormetry() + " " + GmHdmiInfo.colorDepth(),
                 "HDR   : " + GmHdmiInfo.hdrType(),
                 "AUDIO : " + GmHdmiInfo.audioChannel() + " " + GmHdmiInfo.audioFs(),
                 "HDCP  : " + GmHdmiInfo.hdcpStatus()]
    }

    x: 0
    y: 0
    width: 960
    height: 540
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    Component.onCompleted: refresh()
    onOpened: closeButton.forceActiveFocus()

    background: Item {}

    Rectangle {
        objectName: "panel"
        x: 266
        y: 103
        width: 428
        height: 334
        radius: 10
        color: Style.current.popupBackColor
        border.width: 1
        border.color: Style.current.popupBorderColor

        GmText {
            x: 50
            y: 20
            state: "Bold24p"
            color: "#e6e6e6"
            text: "HDMI SIGNAL INFORMATION"
        }

        Column {
            x: 50
            y: 70
            spacing: 8

            Repeater {
                model: hdmiInfoView.lines
                delegate: GmText {
                    required property string modelData
                    state: "Regular18p"
                    color: "#e6e6e6"
                    text: modelData
                }
            }
        }

        GmPushButton {
            id: closeButton
            objectName: "closeButton"
            x: (parent.width - width) / 2
            y: parent.height - height * 1.5 - height
            width: 108
            height: 45
            mRadius: 10
            text: "CLOSE"
            onClicked: hdmiInfoView.close()
        }
    }
}
