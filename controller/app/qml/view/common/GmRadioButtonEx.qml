import QtQuick
import QtQuick.Controls.Basic

// A radio button on a black disc.
Item {
    id: radioButtonEx

    property ButtonGroup buttonGroup: null
    property alias buttonID: inner
    property alias buttonEnable: inner.enabled

    width: 30
    height: 30

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "black"
    }

    GmRadioButton {
        id: inner
        x: 3
        y: 3
        width: 24
        height: 24
        checkable: true
        toolTipOn: false
        ButtonGroup.group: radioButtonEx.buttonGroup
    }
}
