import QtQuick
import vxframework 1.0
import "qrc:/view/common/style"

// A toggle button bound to a parameter: a release over it sends the
// negation of the parameter's state.
GmButtonBase {
    id: gmButton

    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo
    property bool onValue: false
    property color offColor: Style.current.collabo ? Style.current.btnBackColor : "#1a1a1a"
    property alias radius: back.radius
    property alias toolTipOn: label.toolTipOn
    property alias toolTipText: label.toolTipText
    property alias textHorizontalAlignment: label.horizontalAlignment
    property alias textVerticalAlignment: label.verticalAlignment
    property alias textX: label.x
    property alias textY: label.y
    property bool visibleImage: false
    property url sourceOn
    property url sourceOff

    implicitWidth: 80
    implicitHeight: 46

    function setValue(v) {
        accessor.setValue(v)
    }

    function updateValue() {
        if (accessor.isActive())
            onValue = accessor.value(VXParameterAccessor.BOOL)
    }

    onClicked: setValue(onValue ? 0 : 1)

    VXParameterAccessor {
        id: accessor
        onNotifyParamIDChanged: gmButton.updateValue()
        onValueChanged: gmButton.updateValue()
    }

    background: Rectangle {
        id: back
        radius: 10
        color: gmButton.down ? "#262626" : gmButton.offColor
        border.width: 2
        border.color: gmButton.borderColor

        GmIconImage {
            anchors.fill: parent
            visible: gmButton.visibleImage
            source: gmButton.onValue ? gmButton.sourceOn : gmButton.sourceOff
            color: gmButton.onValue ? Style.current.venderColor : "#999999"
        }
    }

    contentItem: Item {
        GmToolTipText {
            id: label
            width: parent.width
            height: parent.height
            buttonType: true
            state: "Bold12p"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: gmButton.onValue ? Style.current.venderColor : "#e6e6e6"
            text: gmButton.text
        }
    }
}
