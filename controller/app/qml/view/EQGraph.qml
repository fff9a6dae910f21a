import QtQuick
import vxframework 1.0
import "qrc:/view/common"

// The editor popup of a parametric EQ: the response graph with one handle
// per band, a strip of controls per band, the shape buttons of the
// four-band EQs and the reset button.
GmBasePopup {
    id: eqGraph

    property int bandNums: 0
    property int eqOnID: VXParamID.PARAM_INDEX_MAX
    property int param1OnfID: VXParamID.PARAM_INDEX_MAX
    property int param2OnfID: VXParamID.PARAM_INDEX_MAX
    property int param3OnfID: VXParamID.PARAM_INDEX_MAX
    property int param4OnfID: VXParamID.PARAM_INDEX_MAX
    property int param5OnfID: VXParamID.PARAM_INDEX_MAX
    property int param6OnfID: VXParamID.PARAM_INDEX_MAX
    property int param7OnfID: VXParamID.PARAM_INDEX_MAX
    property int param8OnfID: VXParamID.PARAM_INDEX_MAX
    property int param9OnfID: VXParamID.PARAM_INDEX_MAX
    property int param10OnfID: VXParamID.PARAM_INDEX_MAX
    property int param1ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param2ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param3ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param4ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param5ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param6ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param7ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param8ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param9ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param10ShapeID: VXParamID.PARAM_INDEX_MAX
    property int param1QID: VXParamID.PARAM_INDEX_MAX
    property int param2QID: VXParamID.PARAM_INDEX_MAX
    property int param3QID: VXParamID.PARAM_INDEX_MAX
    property int param4QID: VXParamID.PARAM_INDEX_MAX
    property int param5QID: VXParamID.PARAM_INDEX_MAX
    property int param6QID: VXParamID.PARAM_INDEX_MAX
    property int param7QID: VXParamID.PARAM_INDEX_MAX
    property int param8QID: VXParamID.PARAM_INDEX_MAX
    property int param9QID: VXParamID.PARAM_INDEX_MAX
    property int param10QID: VXParamID.PARAM_INDEX_MAX
    property int param1FID: VXParamID.PARAM_INDEX_MAX
    property int param2FID: VXParamID.PARAM_INDEX_MAX
    property int param3FID: VXParamID.PARAM_INDEX_MAX
    property int param4FID: VXParamID.PARAM_INDEX_MAX
    property int param5FID: VXParamID.PARAM_INDEX_MAX
    property int param6FID: VXParamID.PARAM_INDEX_MAX
    property int param7FID: VXParamID.PARAM_INDEX_MAX
    property int param8FID: VXParamID.PARAM_INDEX_MAX
    property int param9FID: VXParamID.PARAM_INDEX_MAX
    property int param10FID: VXParamID.PARAM_INDEX_MAX
    property int param1GID: VXParamID.PARAM_INDEX_MAX
    property int param2GID: VXParamID.PARAM_INDEX_MAX
    property int param3GID: VXParamID.PARAM_INDEX_MAX
    property int param4GID: VXParamID.PARAM_INDEX_MAX
    property int param5GID: VXParamID.PARAM_INDEX_MAX
    property int param6GID: VXParamID.PARAM_INDEX_MAX
    property int param7GID: VXParamID.PARAM_INDEX_MAX
    property int param8GID: VXParamID.PARAM_INDEX_MAX
    property int param9GID: VXParamID.PARAM_INDEX_MAX
    property int param10GID: VXParamID.PARAM_INDEX_MAX
    property int currentBandIndex: -1
    property int channelNo: 0
    property bool newPreset: false
    property string messageId: ""
    property bool termination: false

    function initialize() {
        localDirty = false
    }

    function refresh() {}

    function resetAllParameter() {}

    function openTerminationMessage() {}

    function closeTerminationMessage() {}
}
