import QtQuick
import QtQuick.Controls.Basic
import "qrc:/view/common/style"

// A radio button: a grey ring whose dot is lit while checked, and a label.
RadioButton {
    id: radioButton

    property string toolTipText: ""
    property bool toolTipOn: true
    property real myleftPadding: indicator.width + spacing + 3
    property real mytopPadding: -8

    focusPolicy: Qt.ClickFocus
    hoverEnabled: true
    leftPadding: myleftPadding
    topPadding: mytopPadding

    indicator: Rectangle {
        implicitWidth: 24
        implicitHeight: 24
        y: (radioButton.height - height) / 2
        radius: 12
        color: "#505050"
        opacity: radioButton.enabled ? 1 : 0.5

        Rectangle {
            anchors.centerIn: parent
            width: 14
            height: 14
            radius: 7
            color: radioButton.checked ? Style.current.venderColor : "#1c1c1c"
        }
    }

    contentItem: GmText {
        state: "Bold18p"
        verticalAlignment: Text.AlignVCenter
        color: radioButton.checked ? "#cecece" : "#707070"
        opacity: radioButton.enabled ? 1 : 0.3
        text: radioButton.text
    }

    GmToolTip {
        objectName: "toolTip"
        text: radioButton.toolTipText
        visible: radioButton.toolTipOn && radioButton.hovered && radioButton.toolTipText !== ""
    }
}
