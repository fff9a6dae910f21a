import QtQuick
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// One EQ band's controls under the graph: on/off, Q, frequency and gain.
// The outer bands of the ten-band EQ are fixed shelves and show a mark
// where the Q would be.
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
    readonly property bool operating: qCell.changingValue || frequencyCell.changingValue
                                      || gainSlider.changingValue
    readonly property bool shelfMark: bandNums === 10 && (band === 1 || band === 10)

    signal valueEdited()
    // The gain control's enabled state is the band's: the graph shows or
    // hides the band's handle by it.
    signal gainEnabledChanged()

    width: 70
    height: 292

    onBandOnChanged: gainEnabledChanged()

    GmButton {
        id: onOffButton
        objectName: "onOffButton"
        x: Math.round((strip.width - width) / 2)
        width: 49
        height: 35
        radius: 30
        offColor: "#4d4d4d"
        text: strip.band
        paramID: strip.onfID
        channelNo: strip.channelNo
        inOperation: strip.handleOperating
    }

    GmEditedMiniSlider {
        id: qCell
        objectName: "qCell"
        y: 59
        visible: !strip.qHidden && !strip.shelfMark
        enabled: strip.bandOn
        sliderType: true
        paramID: strip.qID
        channelNo: strip.channelNo
        myValidator: RegularExpressionValidator { regularExpression: /\d{1,2}(\.\d{0,2})?/ }
        onValueChangedChanged: strip.valueEdited()
    }

    Rectangle {
        objectName: "shelfMark"
        y: 59
        width: 70
        height: 27
        visible: strip.shelfMark
        radius: 4
        color: "black"

        GmIconImage {
            anchors.centerIn: parent
            width: 24
            height: 24
            rotation: strip.band === 1 ? 180 : 0
            color: "#999999"
            source: "qrc:/images/icon_shelf.svg"
        }
    }

    GmEditedMiniSlider {
        id: frequencyCell
        objectName: "frequencyCell"
        y: 113
        enabled: strip.bandOn
        unitName: "Hz"
        paramID: strip.fID
        channelNo: strip.channelNo
        myValidator: RegularExpressionValidator { regularExpression: /\d{1,5}(\.\d)?/ }
        onValueChangedChanged: strip.valueEdited()
    }

    // The groove, 4 x 88, starts at (35, 160); the slider places it half a
    // handle inside its own track area.
    GmEditedSlider {
        id: gainSlider
        objectName: "gainSlider"
        verticalType: true
        sliderType: true
        lineOn: true
        highlightKnob: true
        sliderX: 37 - handleWidth / 2
        sliderY: 160 - handleWidth / 2
        sliderHeight: 88
        labelX: 0
        unitString: "dB"
        enableFlag: strip.bandOn
        paramID: strip.gID
        channelNo: strip.channelNo
        myValidator: RegularExpressionValidator { regularExpression: /-?\d{1,2}(\.\d)?/ }
        onValueChangedChanged: strip.valueEdited()
    }
}
