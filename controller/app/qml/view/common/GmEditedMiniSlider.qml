import QtQuick
import vxframework 1.0
import "qrc:/view/common/style"
import "SliderMath.js" as SliderMath
import "KeyModifier.js" as KeyModifier

// The 70 x 27 slider-and-value cell of the EQ band strips: a frequency on
// the R40 table, or (sliderType) a Q in the pan form with two knobs apart by
// the distance from the centre value.
Item {
    id: cell

    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo
    property alias myValidator: field.validator
    property bool sliderType: false
    property bool panReverse: true
    property bool specifiedScale: false
    property real minimumValue: 0
    property real maximumValue: 0
    property string unitName: ""
    property bool highlightKnob: false

    property bool valueChanged: false
    property bool changingValue: false
    readonly property bool inOperation: field.activeFocus || cellArea.containsMouse

    readonly property int track: 62
    readonly property int knobWidth: 2
    property int minimum: 0
    property int maximum: 0
    property int value: 0
    property real frequency: 0
    property real scaleCount: 0
    property real specifiedRatio: 1
    property real specifiedTextRatio: 1
    property int tableMin: 0
    property int tableMax: 0
    property int tableNums: 0
    property real tableScale: 0

    property real pressX: 0
    property real pressValue: 0
    property bool dragging: false
    property real wheelAccumulator: 0
    property bool holdUntilExit: false
    property bool discardEdit: false

    readonly property real centreValue: panReverse ? maximum : minimum
    readonly property var knobs: sliderType
                                 ? SliderMath.panKnobs(value, centreValue, scaleCount, track, knobWidth)
                                 : [0, SliderMath.frequencyKnobX(SliderMath.tableIndex(frequency) - tableMin,
                                                                 tableScale, track, knobWidth)]
    readonly property color knobColor: !enabled ? "#4d4d4d"
                                                : highlightKnob && (cellArea.containsMouse || activeFocus || field.activeFocus)
                                                  ? Style.current.venderColor : "white"

    width: 70
    height: 27

    function refreshValue() {
        minimum = accessor.minimum()
        maximum = accessor.maximuim()
        scaleCount = SliderMath.scaleCount(track, minimum, maximum)
        if (specifiedScale) {
            specifiedRatio = SliderMath.specifiedRatio(minimum, maximum, minimumValue, maximumValue)
            specifiedTextRatio = SliderMath.specifiedDotWeight(minimum, maximum, minimumValue, maximumValue)
        }
        if (!sliderType) {
            tableMin = SliderMath.tableIndex(accessor.realMinimum())
            tableMax = SliderMath.tableIndex(accessor.realMaximuim())
            tableNums = tableMax - tableMin
            tableScale = SliderMath.tableScale(tableMin, tableMax, track)
        }
        updateValue()
    }

    function updateValue() {
        value = accessor.value()
        frequency = accessor.realValue()
        if (!field.activeFocus)
            field.text = shownText(false)
    }

    function shownText(plain) {
        if (specifiedScale)
            return String(Math.round((value - minimum) * specifiedRatio))
        const text = String(accessor.value(VXParameterAccessor.STRING))
        return plain ? text : SliderMath.withUnit(text, unitName)
    }

    function send(newValue) {
        accessor.setValue(newValue)
        valueChanged = !valueChanged
    }

    function sendFrequency(newFrequency) {
        if (newFrequency === frequency)
            return
        accessor.setRealValue(newFrequency)
        valueChanged = !valueChanged
    }

    function turnWheel(delta) {
        cell.forceActiveFocus()
        changingValue = true
        holdUntilExit = true
        const moved = SliderMath.wheel(wheelAccumulator, delta, value - minimum)
        wheelAccumulator = moved.accumulator
        if (minimum + moved.steps !== value)
            send(minimum + moved.steps)
    }

    function released() {
        if (!holdUntilExit)
            changingValue = false
    }

    Component.onCompleted: refreshValue()

    VXParameterAccessor {
        id: accessor
        onParamIDChanged: cell.refreshValue()
        onValueChanged: cell.updateValue()
    }

    Keys.onPressed: event => {
        if (field.activeFocus)
            return
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Down)
            send(value - 1)
        else if (event.key === Qt.Key_Right || event.key === Qt.Key_Up)
            send(value + 1)
        else
            return
        changingValue = true
        event.accepted = true
    }
    Keys.onReleased: event => {
        if (!holdUntilExit && !field.activeFocus)
            changingValue = false
    }

    // The cell: rounded at the top only.
    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Style.current.textBoxBackColor
    }
    Rectangle {
        y: parent.height / 2
        width: parent.width
        height: parent.height / 2
        color: Style.current.textBoxBackColor
    }

    MouseArea {
        id: cellArea
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        hoverEnabled: true
        onWheel: wheel => {
            if (field.activeFocus)
                wheel.accepted = false
            else
                cell.turnWheel(wheel.angleDelta.y)
        }
        onExited: {
            if (cell.holdUntilExit) {
                cell.holdUntilExit = false
                cell.changingValue = false
            }
        }
    }

    GmTextInput {
        id: field
        objectName: "valueField"
        x: 6
        y: 4
        width: 58
        height: 12
        state: "Regular10p"
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        color: cell.enabled ? "white" : "gray"
        onActiveFocusChanged: {
            if (activeFocus) {
                text = cell.shownText(true)
                selectAll()
                cell.changingValue = true
                cell.valueChanged = !cell.valueChanged
                return
            }
            if (!cell.discardEdit) {
                if (cell.specifiedScale)
                    cell.send(Math.round(Number(text) * cell.specifiedTextRatio + cell.minimum))
                else
                    cell.send(text)
            }
            cell.discardEdit = false
            deselect()
            cell.changingValue = false
            text = cell.shownText(false)
        }
        Keys.onReturnPressed: cell.forceActiveFocus()
        Keys.onEnterPressed: cell.forceActiveFocus()
        Keys.onEscapePressed: {
            cell.discardEdit = true
            cell.forceActiveFocus()
        }
    }

    Item {
        id: trackItem
        x: 4
        y: 17
        width: cell.track
        height: 7

        Rectangle {
            objectName: "valueLine"
            x: cell.knobs[0]
            y: 2
            width: cell.knobs[1] - cell.knobs[0]
            height: 3
            color: "#808080"
        }
        Repeater {
            model: cell.sliderType ? 2 : 1
            delegate: Rectangle {
                required property int index
                objectName: "knob"
                x: cell.knobs[cell.sliderType ? index : 1]
                width: cell.knobWidth
                height: 7
                color: cell.knobColor
            }
        }

        MouseArea {
            id: trackArea
            // Reaches down to the cell's edge, so the thin track is easy to grab.
            y: -3
            width: parent.width
            height: cell.height - trackItem.y + 3
            onPressed: mouse => {
                cell.forceActiveFocus()
                cell.changingValue = true
                if (KeyModifier.isControlModifierAlone(mouse.modifiers)) {
                    cell.holdUntilExit = true
                    cell.send(accessor.initial())
                    return
                }
                cell.pressX = mouse.x
                cell.pressValue = cell.sliderType ? cell.value : cell.frequency
                cell.dragging = true
            }
            onPositionChanged: mouse => {
                if (!cell.dragging)
                    return
                const pixels = mouse.x - cell.pressX
                if (cell.sliderType) {
                    // The accessor takes the fraction to a whole step; only
                    // a move to another step is sent.
                    const target = cell.scaleCount === 0 ? cell.value : cell.pressValue + pixels / cell.scaleCount
                    if (Math.round(target) !== cell.value)
                        cell.send(target)
                } else if (pixels === 0) {
                    cell.sendFrequency(cell.pressValue)
                } else {
                    const index = SliderMath.dragTableIndex(cell.pressValue, pixels, cell.tableScale,
                                                            cell.tableMin, cell.tableMax)
                    cell.sendFrequency(SliderMath.frequencyTable()[index])
                }
            }
            onReleased: {
                cell.dragging = false
                cell.released()
            }
            onCanceled: {
                cell.dragging = false
                cell.released()
            }
        }
    }
}
