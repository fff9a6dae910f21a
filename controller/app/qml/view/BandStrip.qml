import QtQuick
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// One EQ band's controls under the graph: on/off, Q, frequency and gain.
Item {
    id: strip

    property int band: 1
    property int bandNums: 4
    property int channelNo: 0
    property var onfID: VXParamID.PARAM_INDEX_MAX
    property var qID: VXParamID.PARAM_INDEX_MAX
    property var fID: VXParamID.PARAM_INDEX_MAX
    property var gID: VXParamID.PARAM_INDEX_MAX
    property bool qHidden: false
    property bool handleOperating: false

    readonly property bool bandOn: onOffButton.onValue
    readonly property bool operating: false

    signal valueEdited()
    signal gainEnabledChanged()

    width: 70
    height: 292

    onBandOnChanged: gainEnabledChanged()

    GmButton {
        id: onOffButton
        width: 49
        height: 35
        radius: 30
        offColor: "#4d4d4d"
        text: strip.band
        paramID: strip.onfID
        channelNo: strip.channelNo
        inOperation: strip.handleOperating
    }
}
