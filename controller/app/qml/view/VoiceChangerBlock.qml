import QtQuick
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The layout the four blocks of the voice changer editor share: the type
// buttons of a block that has types, over three titled slider rows, all on
// the editor's channel. The views bind the rows to the type's parameters.
Item {
    id: block

    property int channelNo: 0
    property int typeID: VXParamID.PARAM_INDEX_MAX
    property var typeNames: []
    // The type the mixer holds; 0 until it is known.
    property int type: 0
    readonly property alias row1: row1
    readonly property alias row2: row2
    readonly property alias row3: row3
    // The entry of the rows in dB: an optional minus, one or two digits and
    // an optional decimal.
    readonly property var decibelEntry: /-?\d{1,2}(\.\d)?/

    // The user changed the type or a slider.
    signal edited()

    function followType() {
        if (typeAccessor.isActive())
            type = typeAccessor.value()
    }

    function refreshValue() {
        followType()
        for (const row of [row1, row2, row3])
            row.bind()
    }

    width: 786
    height: 342

    component SliderRow: FunctionBackFrame {
        id: row

        property int paramID: VXParamID.PARAM_INDEX_MAX
        // Drawn from the centre instead of from the left.
        property bool centre: false
        property string unit: ""
        property var pattern: /\d{3}/
        // The row's own display range 0 .. scaleTop; 0 shows the parameter's.
        property int scaleTop: 0
        readonly property alias slider: slider

        // The slider's range is computed from these when it is bound, so
        // they are set before the parameter.
        function bind() {
            slider.specifiedScale = scaleTop > 0
            if (slider.specifiedScale) {
                slider.minimumValue = 0
                slider.maxmumValue = scaleTop
            }
            slider.paramID = paramID
            slider.refreshValue()
        }

        x: 66
        enableFlag: block.enabled
        sliderPanback: centre
        sliderFlatback: !centre
        sliderFlatX: 217
        sliderWidth: 296

        onParamIDChanged: bind()
        onScaleTopChanged: bind()
        Component.onCompleted: bind()

        // The handle's centre runs along the groove.
        GmEditedSlider {
            id: slider
            objectName: "slider"
            channelNo: block.channelNo
            sliderX: 217 - handleWidth / 2
            sliderY: 22
            sliderWidth: 296
            labelX: 560
            sliderType: row.centre
            lineOn: true
            unitString: row.unit
            enableFlag: block.enabled
            myValidator: RegularExpressionValidator { regularExpression: row.pattern }
            onLocalDirtyChanged: block.edited()
            onUnitStringChanged: setDisplayText()
        }
    }

    VXParameterAccessor {
        id: typeAccessor
        paramID: block.typeID
        channelNo: block.channelNo
        onNotifyParamIDChanged: block.followType()
        onValueChanged: block.followType()
    }

    Rectangle {
        objectName: "typeBox"
        x: 292
        y: 18
        width: block.typeNames.length * 97 + 2
        height: 45
        radius: 10
        visible: block.typeNames.length > 0
        color: Style.current.textBoxBackColor

        Repeater {
            model: block.typeNames
            delegate: GmPushButton {
                required property string modelData
                required property int index
                readonly property bool selected: index === block.type

                objectName: "type" + index
                x: 2 + index * 97
                y: 2
                width: 95
                height: 41
                mRadius: 10
                text: modelData
                offBkColor: selected ? "#4d4d4d" : "transparent"
                offTextColor: selected ? Style.current.venderColor : "white"
                disableTextColor: selected ? Style.current.btnDisableTextColor : "#666666"
                onClicked: {
                    if (selected)
                        return
                    typeAccessor.setValue(index)
                    block.edited()
                }
            }
        }
    }

    SliderRow {
        id: row1
        objectName: "row1"
        y: 74
    }

    SliderRow {
        id: row2
        objectName: "row2"
        y: 164
    }

    SliderRow {
        id: row3
        objectName: "row3"
        y: 252
    }
}
