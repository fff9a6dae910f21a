import QtQuick
import vxframework 1.0
import "qrc:/view/common/style"
import "SliderMath.js" as SliderMath
import "KeyModifier.js" as KeyModifier

// A horizontal or vertical fader with a value field, bound to one mixer
// parameter; unbound (paramID PARAM_INDEX_MAX) it edits offlineValue on the
// range the page sets. Geometry is in the page's coordinates.
Item {
    id: slider

    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo

    property real sliderX: 474
    property real sliderY: 90
    property real sliderWidth: 205
    property real sliderHeight: 24
    property real handleWidth: 24
    property real smallHandleX: 4
    property real smallHandleY: 4
    property real smallHandleWidth: 16
    property bool verticalType: false
    property bool sliderType: false
    property bool levelSlider: false
    property bool defaultZero: false
    property bool lineOn: false
    property real lineWidth: 4
    property bool visibleIndex: false
    property string unitName: ""
    property alias visibleEdit: field.visible
    property alias myValidator: field.validator
    property alias myInputMask: field.inputMask
    property string unitString: ""
    property bool textType: false
    property bool specifiedScale: false
    property real minimumValue: 0
    property real maxmumValue: 0
    property bool enableFlag: true
    property real offlineValue: 20
    property real offlineDefault: 20
    property bool highlightKnob: false
    property real labelX: verticalType ? sliderX - 35 : sliderX + sliderWidth + 36
    property real labelY: verticalType ? sliderY + sliderHeight + handleWidth + 2 : sliderY - 3
    property real labelWidth: verticalType ? 70 : 62
    property real labelHeight: verticalType ? 18 : 30

    property bool changingValue: false
    readonly property bool inOperation: verticalType && enableFlag
                                        && (field.activeFocus || trackArea.containsMouse
                                            || fieldArea.containsMouse || handleArea.containsMouse
                                            || dragging)
    property bool valueChanged: false
    property bool localDirty: false
    property bool zeroDB: false
    property int zeroDBValue: -1
    property bool zeroMarks: false

    // Taken with the range on every id change, so that a control whose id
    // is set before the mixer binds is on its parameter once it does.
    property bool offline: true
    property int minimum: 0
    property int maximum: 0
    property int value: 0
    property real scaleCount: 0
    property real specifiedRatio: 1
    property real specifiedTextRatio: 1
    property real specifiedDotWeight: 1

    property bool dragging: false
    property real dragPosition: 0
    property point pressPoint
    property real pressPosition: 0
    property real wheelAccumulator: 0
    // After a wheel or control-modifier gesture the page's related display
    // stays on until the pointer leaves the control.
    property bool holdUntilExit: false

    readonly property real trackLength: verticalType ? sliderHeight : sliderWidth
    readonly property real shownSteps: offline ? offlineValue
                                               : (value - minimum) * (specifiedScale ? specifiedRatio : 1)
    readonly property real restingPosition: verticalType ? SliderMath.handleY(shownSteps, scaleCount, sliderHeight)
                                                         : SliderMath.handleX(shownSteps, scaleCount)
    readonly property real handlePosition: dragging ? dragPosition : restingPosition
    readonly property real handleCentre: handlePosition + handleWidth / 2
    readonly property bool highlighted: verticalType && highlightKnob && enableFlag
                                        && (handleArea.containsMouse || dragging)

    function refreshValue() {
        offline = accessor.paramID === VXParamID.PARAM_INDEX_MAX
        if (!offline) {
            minimum = accessor.minimum()
            maximum = accessor.maximuim()
            if (specifiedScale) {
                specifiedRatio = SliderMath.specifiedRatio(minimum, maximum, minimumValue, maxmumValue)
                specifiedTextRatio = SliderMath.specifiedDotWeight(minimum, maximum, minimumValue, maxmumValue)
                specifiedDotWeight = specifiedTextRatio
            } else {
                minimumValue = 0
                maxmumValue = maximum - minimum
            }
        }
        scaleCount = SliderMath.scaleCount(trackLength, minimumValue, maxmumValue)
        updateValue()
        refreshIndex()
    }

    function updateValue() {
        if (!offline)
            value = accessor.value()
        zeroDB = zeroMarks && value === zeroDBValue
        setDisplayText()
    }

    function setDisplayText() {
        field.text = shownText(field.activeFocus)
    }

    function shownText(plain) {
        if (offline)
            return String(Math.round(offlineValue))
        if (specifiedScale)
            return String(Math.round((value - minimum) * specifiedRatio))
        const text = String(textType ? accessor.value(VXParameterAccessor.NUMBER)
                                     : accessor.value(VXParameterAccessor.STRING))
        return plain || textType ? text : SliderMath.withUnit(text, unitString)
    }

    function refreshIndex() {
        if (!visibleIndex)
            return
        if (specifiedScale || offline) {
            minimumLabel.text = minimumValue.toFixed(0) + unitName
            maximumLabel.text = maxmumValue.toFixed(0) + unitName
            return
        }
        const form = textType ? VXParameterAccessor.NUMBER : VXParameterAccessor.STRING
        minimumLabel.text = String(accessor.minimum(form)) + unitName
        maximumLabel.text = String(accessor.maximuim(form)) + unitName
    }

    function refreshZeroDB() {
        zeroMarks = levelSlider && !verticalType && !offline
        if (zeroMarks)
            zeroDBValue = accessor.zeroDBValue(defaultZero)
        updateValue()
    }

    function send(newValue) {
        accessor.setValue(newValue)
        valueChanged = !valueChanged
        localDirty = !localDirty
    }

    function sendSteps(steps) {
        const newValue = minimum + steps
        if (newValue !== value)
            send(newValue)
    }

    function setOffline(newValue) {
        offlineValue = SliderMath.clamp(newValue, minimumValue, maxmumValue)
        valueChanged = !valueChanged
        localDirty = !localDirty
        setDisplayText()
    }

    function resetToDefault() {
        holdUntilExit = true
        if (offline)
            setOffline(offlineDefault)
        else
            send(accessor.initial())
    }

    function step(delta) {
        if (offline) {
            const newValue = offlineValue + delta
            if (newValue >= minimumValue && newValue <= maxmumValue)
                setOffline(newValue)
        } else {
            send(value + delta)
        }
    }

    // The value at a pixel position from the start of the track.
    function sendPosition(position) {
        if (offline)
            setOffline(scaleCount === 0 ? offlineValue : position / scaleCount)
        else
            sendSteps(SliderMath.stepsAt(position, scaleCount, specifiedScale ? specifiedDotWeight : 1))
    }

    function jump(pointer) {
        const pixels = verticalType ? handlePosition - (pointer.y - handleWidth / 2)
                                    : pointer.x - handleWidth / 2 - handlePosition
        if (offline) {
            if (scaleCount !== 0)
                setOffline(offlineValue + pixels / scaleCount)
        } else {
            sendSteps(SliderMath.jumpSteps(value - minimum, pixels, scaleCount,
                                           specifiedScale ? specifiedDotWeight : 1))
        }
    }

    function turnWheel(delta) {
        slider.forceActiveFocus()
        changingValue = true
        holdUntilExit = true
        if (offline) {
            const moved = SliderMath.offlineWheel(wheelAccumulator, delta, offlineValue,
                                                  minimumValue, maxmumValue)
            wheelAccumulator = moved.accumulator
            if (moved.value !== offlineValue)
                setOffline(moved.value)
        } else {
            const moved = SliderMath.wheel(wheelAccumulator, delta, value - minimum)
            wheelAccumulator = moved.accumulator
            sendSteps(moved.steps)
        }
    }

    function pointerLeft() {
        if (holdUntilExit && !trackArea.containsMouse && !fieldArea.containsMouse) {
            holdUntilExit = false
            changingValue = false
        }
    }

    function released() {
        if (!holdUntilExit)
            changingValue = false
    }

    // The text of the field as the accessor takes it.
    function sendText(text) {
        if (offline) {
            const number = Number(text)
            if (text !== "" && !isNaN(number))
                setOffline(number)
        } else if (specifiedScale) {
            send(Math.round(Number(text) * specifiedTextRatio + minimum))
        } else if (textType) {
            send(parseInt(text))
        } else {
            send(text)
        }
    }

    Component.onCompleted: {
        refreshValue()
        refreshZeroDB()
    }
    onEnableFlagChanged: if (!enableFlag) field.focus = false
    onUnitStringChanged: setDisplayText()

    VXParameterAccessor {
        id: accessor
        onParamIDChanged: {
            slider.refreshValue()
            slider.refreshZeroDB()
        }
        onValueChanged: slider.updateValue()
    }

    Keys.onPressed: event => {
        if (!enableFlag || field.activeFocus)
            return
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Down)
            step(-1)
        else if (event.key === Qt.Key_Right || event.key === Qt.Key_Up)
            step(1)
        else
            return
        changingValue = true
        event.accepted = true
    }
    Keys.onReleased: event => {
        if (!holdUntilExit && !field.activeFocus)
            changingValue = false
    }

    MouseArea {
        id: trackArea
        x: slider.sliderX
        y: slider.sliderY
        width: slider.verticalType ? slider.handleWidth : slider.sliderWidth + slider.handleWidth
        height: slider.verticalType ? slider.sliderHeight + slider.handleWidth : slider.sliderHeight
        enabled: slider.enableFlag
        hoverEnabled: true
        onPressed: slider.forceActiveFocus()
        onClicked: mouse => {
            slider.changingValue = true
            if (KeyModifier.isControlModifierAlone(mouse.modifiers))
                slider.resetToDefault()
            else
                slider.jump(Qt.point(mouse.x, mouse.y))
            slider.released()
        }
        onWheel: wheel => slider.turnWheel(wheel.angleDelta.y)
        onExited: slider.pointerLeft()

        Rectangle {
            visible: slider.verticalType
            x: (slider.handleWidth - width) / 2
            y: slider.handleWidth / 2
            width: 4
            height: slider.sliderHeight
            radius: 2
            color: Style.current.faderBackColor
        }
        Rectangle {
            visible: slider.verticalType && slider.sliderType
            x: (slider.handleWidth - width) / 2
            y: (slider.sliderHeight + slider.handleWidth) / 2 - 1
            width: 16
            height: 2
            color: Style.current.faderBackColor
        }

        Repeater {
            model: slider.zeroMarks ? [0, 18] : []
            delegate: Rectangle {
                required property int modelData
                objectName: "zeroDot"

                x: (slider.zeroDBValue - slider.minimum) * slider.scaleCount + 9
                y: modelData
                width: 6
                height: 6
                radius: 3
                color: "#666666"
            }
        }

        Rectangle {
            id: valueLine
            objectName: "valueLine"
            readonly property real centre: (slider.trackLength + slider.handleWidth) / 2
            readonly property real start: slider.sliderType ? Math.min(centre, slider.handleCentre)
                                                            : slider.verticalType ? slider.handleCentre
                                                                                  : slider.handleWidth / 2
            readonly property real end: slider.sliderType ? Math.max(centre, slider.handleCentre)
                                                          : slider.verticalType ? slider.sliderHeight + slider.handleWidth / 2
                                                                                : Math.max(start, slider.handleCentre)
            // Level lines have round caps half a line width beyond their ends.
            readonly property real caps: slider.sliderType ? 0 : slider.lineWidth
            visible: slider.lineOn
            color: "#cacaca"
            radius: slider.sliderType ? 0 : slider.lineWidth / 2
            x: slider.verticalType ? (slider.handleWidth - slider.lineWidth) / 2 : start - caps / 2
            y: slider.verticalType ? start - caps / 2 : (slider.handleWidth - slider.lineWidth) / 2
            width: slider.verticalType ? slider.lineWidth : end - start + caps
            height: slider.verticalType ? end - start + caps : slider.lineWidth
        }

        Rectangle {
            id: handle
            objectName: "handle"
            x: slider.verticalType ? 0 : slider.handlePosition
            y: slider.verticalType ? slider.handlePosition : 0
            width: slider.handleWidth
            height: slider.handleWidth
            radius: width / 2
            color: slider.zeroDB ? "transparent"
                                 : !slider.enableFlag ? Qt.rgba(26 / 255, 26 / 255, 26 / 255, 0.5)
                                                      : slider.highlighted ? Qt.rgba(0, 207 / 255, 1, 0.5)
                                                                           : Qt.rgba(228 / 255, 228 / 255, 228 / 255, 0.5)
            border.width: slider.zeroDB ? 1 : 0
            border.color: slider.enableFlag ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(26 / 255, 26 / 255, 26 / 255, 0.5)

            Rectangle {
                objectName: "handleDot"
                x: slider.smallHandleX
                y: slider.smallHandleY
                width: slider.smallHandleWidth
                height: slider.smallHandleWidth
                radius: width / 2
                color: !slider.enableFlag ? "#4d4d4d" : slider.highlighted ? "#00cfff" : "white"
            }

            MouseArea {
                id: handleArea
                anchors.fill: parent
                enabled: slider.enableFlag
                hoverEnabled: true
                onPressed: mouse => {
                    slider.forceActiveFocus()
                    slider.changingValue = true
                    if (KeyModifier.isControlModifierAlone(mouse.modifiers)) {
                        slider.resetToDefault()
                        return
                    }
                    slider.pressPoint = mapToItem(trackArea, mouse.x, mouse.y)
                    slider.pressPosition = slider.restingPosition
                    slider.dragPosition = slider.restingPosition
                    slider.dragging = true
                    slider.valueChanged = !slider.valueChanged
                }
                onPositionChanged: mouse => {
                    if (!slider.dragging)
                        return
                    const pointer = mapToItem(trackArea, mouse.x, mouse.y)
                    if (slider.verticalType) {
                        slider.dragPosition = SliderMath.clamp(slider.pressPosition + pointer.y - slider.pressPoint.y,
                                                               0, slider.sliderHeight)
                        slider.sendPosition(slider.sliderHeight - slider.dragPosition)
                    } else {
                        slider.dragPosition = SliderMath.nudged(slider.pressPosition + pointer.x - slider.pressPoint.x,
                                                                slider.dragPosition, slider.scaleCount,
                                                                slider.sliderWidth)
                        slider.sendPosition(slider.dragPosition)
                    }
                }
                onReleased: {
                    slider.dragging = false
                    slider.released()
                }
                onCanceled: {
                    slider.dragging = false
                    slider.released()
                }
            }
        }

        GmText {
            id: minimumLabel
            visible: slider.visibleIndex
            state: "Regular12p"
            x: -18
            y: slider.handleWidth
            width: 56
            height: 12
            color: slider.enableFlag ? "white" : "black"
        }
        GmText {
            id: maximumLabel
            visible: slider.visibleIndex
            state: "Regular12p"
            x: slider.sliderWidth - slider.handleWidth / 2 - 3
            y: slider.handleWidth
            width: 56
            height: 12
            color: slider.enableFlag ? "white" : "black"
        }
        GmText {
            visible: slider.visibleIndex && slider.sliderType
            state: "Regular12p"
            x: slider.sliderWidth / 2 + slider.handleWidth / 2 - 3
            y: slider.handleWidth
            width: 56
            height: 12
            color: slider.enableFlag ? "white" : "black"
            text: "0"
        }
    }

    Rectangle {
        visible: slider.verticalType && field.visible
        x: slider.labelX
        y: slider.labelY
        width: slider.labelWidth
        height: slider.labelHeight
        radius: 20
        color: Style.current.textBoxBackColor
    }

    GmTextInput {
        id: field
        objectName: "valueField"
        x: slider.labelX
        y: slider.labelY
        width: slider.labelWidth
        height: slider.labelHeight
        state: "Regular12p"
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        color: slider.enableFlag ? "white" : "gray"
        enabled: slider.enableFlag
        validator: RegularExpressionValidator { regularExpression: /\d{3}/ }
        onActiveFocusChanged: {
            if (activeFocus) {
                text = slider.shownText(true)
                selectAll()
                slider.changingValue = true
                slider.valueChanged = !slider.valueChanged
            } else {
                slider.sendText(text)
                deselect()
                slider.changingValue = false
                slider.setDisplayText()
            }
        }
        // Return leaves editing, so that the next click selects the whole
        // text again; the focus loss sends it.
        Keys.onReturnPressed: slider.forceActiveFocus()
        Keys.onEnterPressed: slider.forceActiveFocus()
        Keys.onEscapePressed: {
            text = slider.shownText(false)
            slider.forceActiveFocus()
        }

        MouseArea {
            id: fieldArea
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            hoverEnabled: true
            onWheel: wheel => {
                if (field.activeFocus)
                    wheel.accepted = false
                else
                    slider.turnWheel(wheel.angleDelta.y)
            }
            onExited: slider.pointerLeft()
        }
    }
}
