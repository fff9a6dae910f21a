import QtQuick
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The surround meter's source switch: the source's name with the switching
// icon; a click inverts `clicked`.
Rectangle {
    id: inputSwitch

    property bool horizontal: false
    property bool meterType: true
    property bool clicked: false
    property alias pressed: area.pressed
    property alias textVisible: sourceName.visible
    readonly property alias text: sourceName.text

    x: horizontal ? 8 : 15
    y: horizontal ? 96 : 57
    width: horizontal ? 100 : 32
    height: horizontal ? 15 : 32
    color: "transparent"

    GmImage {
        x: inputSwitch.horizontal ? 0 : 11
        y: inputSwitch.horizontal ? 3 : 16
        width: 10
        height: 14
        source: "qrc:/images/icon_switching.svg"
        visible: sourceName.visible
    }

    GmText {
        id: sourceName
        objectName: "sourceName"

        state: "Regular12p"
        // "CONSOLE" is wider than 31 pixels, and than the vertical form: it
        // takes the rest of the switch, or stands centred over it.
        x: inputSwitch.horizontal ? 19 : (inputSwitch.width - width) / 2
        width: inputSwitch.horizontal ? inputSwitch.width - 19 : Math.max(inputSwitch.width, implicitWidth)
        horizontalAlignment: inputSwitch.horizontal ? Text.AlignLeft : Text.AlignHCenter
        color: "#e6e6e6"
        text: Style.current.productID === ProductID.PID_QK10
              ? (inputSwitch.meterType ? "USB" : "HDMI")
              : (inputSwitch.meterType ? "PC" : "CONSOLE")
    }

    MouseArea {
        id: area

        anchors.fill: parent
        onClicked: inputSwitch.clicked = !inputSwitch.clicked
    }
}
