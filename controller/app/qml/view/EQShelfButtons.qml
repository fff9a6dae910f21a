import QtQuick
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The shape choice of an outer EQ band: bell or shelf.
Item {
    id: shapeButtons

    property string title: ""
    property var shapeID: VXParamID.PARAM_INDEX_MAX
    property bool low: false

    readonly property bool shelf: shape !== 0
    readonly property bool pressed: false

    property int shape: 0

    width: 92
    height: 53

    VXParameterAccessor {
        id: accessor
        paramID: shapeButtons.shapeID
        channelNo: 0
        onParamIDChanged: shapeButtons.shape = accessor.value()
        onValueChanged: shapeButtons.shape = accessor.value()
    }
}
