import QtQuick
import vxframework 1.0
import "qrc:/view/common/style"

// An on/off switch bound to a parameter. Turning it off sends 0; turning it
// on sends 1, except with parentOn, where only `toggled` flips and the page
// decides.
Item {
    id: gmSwitch

    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo
    property real switchWidth: 54
    property real switchHeight: 30
    property real myRadius: 18
    property string offText: "OFF"
    property string onText: "ON"
    property bool visibleOfflabel: true
    property color colorOn: "white"
    property color colorOff: "#666666"
    property bool checked: false
    property bool toggled: false
    property bool parentOn: false

    width: switchWidth
    height: switchHeight
    activeFocusOnTab: false

    function setValue(v) {
        accessor.setValue(v)
    }

    function initial() {
        accessor.setValue(accessor.initial())
    }

    function updateValue() {
        if (accessor.isActive())
            checked = accessor.value(VXParameterAccessor.BOOL)
    }

    function userToggle() {
        checked = !checked
        if (!checked)
            setValue(0)
        else if (!parentOn)
            setValue(1)
        toggled = !toggled
    }

    VXParameterAccessor {
        id: accessor
        onNotifyParamIDChanged: gmSwitch.updateValue()
        onValueChanged: gmSwitch.updateValue()
    }

    Rectangle {
        id: track
        anchors.fill: parent
        radius: gmSwitch.myRadius
        color: !gmSwitch.checked ? Style.current.switchOfBackColor
                                 : gmSwitch.enabled ? Style.current.switchOnBackColor : "#105776"
        border.color: Style.current.switchBorderColor

        Rectangle {
            objectName: "knob"
            width: 26
            height: 26
            radius: 13
            anchors.verticalCenter: parent.verticalCenter
            x: gmSwitch.checked ? parent.width - width - 2 : 2
            color: gmSwitch.checked && gmSwitch.enabled ? gmSwitch.colorOn : gmSwitch.colorOff
        }
    }

    GmText {
        anchors.right: track.left
        anchors.rightMargin: 5
        anchors.verticalCenter: track.verticalCenter
        state: "Bold12p"
        visible: gmSwitch.visibleOfflabel
        color: gmSwitch.enabled ? "white" : "gray"
        text: gmSwitch.offText
    }

    GmText {
        anchors.left: track.right
        anchors.leftMargin: 5
        anchors.verticalCenter: track.verticalCenter
        state: "Bold12p"
        color: gmSwitch.enabled ? "white" : "gray"
        text: gmSwitch.onText
    }

    MouseArea {
        anchors.fill: parent
        onPressed: gmSwitch.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: gmSwitch.userToggle()
    }
}
