import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/view/common/style"

// A three-position selector (0, 1, 2) bound to one mixer parameter. Every
// change of the position is sent, also one the parameter itself caused.
Slider {
    id: select

    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo

    width: 200
    height: 24
    padding: 0
    from: 0
    to: 2
    stepSize: 1
    snapMode: Slider.SnapAlways
    focusPolicy: Qt.ClickFocus
    wheelEnabled: false

    onValueChanged: accessor.setValue(value)
    Component.onCompleted: value = accessor.value()

    VXParameterAccessor {
        id: accessor
        onParamIDChanged: select.value = value()
        onValueChanged: select.value = value()
    }

    Keys.onDownPressed: accessor.setValue(accessor.value() - 1)
    Keys.onUpPressed: accessor.setValue(accessor.value() + 1)

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => accessor.setValue(accessor.value() + (wheel.angleDelta.y < 0 ? -1 : 1))
    }

    background: Item {
        readonly property real reach: select.width - select.handle.width
        Rectangle {
            x: select.handle.width / 2
            y: (select.height - height) / 2
            width: parent.reach
            height: 4
            color: Style.current.faderBackColor
        }
        Repeater {
            model: 3
            delegate: Rectangle {
                required property int index
                objectName: "positionDot"
                x: select.handle.width / 2 + index * parent.reach / 2 - width / 2
                y: (select.height - height) / 2
                width: 16
                height: 16
                radius: 8
                color: Style.current.faderBackColor
            }
        }
    }

    handle: Rectangle {
        objectName: "handle"
        x: select.visualPosition * (select.width - width)
        y: (select.height - height) / 2
        width: 24
        height: 24
        radius: 12
        color: Qt.rgba(228 / 255, 228 / 255, 228 / 255, 0.5)
        Rectangle {
            anchors.centerIn: parent
            width: 16
            height: 16
            radius: 8
            color: "white"
        }
    }
}
