import QtQuick
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The shape of an outer EQ band, bell (0) or shelf (1). The buttons show
// the parameter; a click only writes it, and the echo moves the check.
Item {
    id: shapeButtons

    property string title: ""
    property var shapeID: VXParamID.PARAM_INDEX_MAX
    property bool low: false

    readonly property bool shelf: shape !== 0
    readonly property bool pressed: bellButton.pressed || shelfButton.pressed
    property int shape: 0

    width: 92
    height: 53

    function updateShape() {
        shape = accessor.value()
    }

    VXParameterAccessor {
        id: accessor
        paramID: shapeButtons.shapeID
        channelNo: 0
        onParamIDChanged: shapeButtons.updateShape()
        onValueChanged: shapeButtons.updateShape()
    }

    GmText {
        width: parent.width
        height: 18
        state: "Bold12p"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: shapeButtons.enabled ? "#e6e6e6" : "gray"
        text: shapeButtons.title
    }

    GmImageButton {
        id: bellButton
        objectName: "bellButton"
        y: 18
        width: 46
        height: 35
        leftVisible: true
        checked: !shapeButtons.shelf
        source: "qrc:/images/icon_bell.svg"
        onClicked: accessor.setValue(0)
    }

    GmImageButton {
        id: shelfButton
        objectName: "shelfButton"
        x: 47
        y: 18
        width: 45
        height: 35
        rightVisible: true
        checked: shapeButtons.shelf
        rotationImage: shapeButtons.low ? 180 : 0
        source: "qrc:/images/icon_shelf.svg"
        onClicked: accessor.setValue(1)
    }
}
