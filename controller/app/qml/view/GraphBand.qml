import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/common/SliderMath.js" as SliderMath

// The handle of one EQ band on the graph. A drag writes the band's
// frequency and gain from the handle's centre; an Alt-drag on a bell band
// changes Q instead; the wheel steps the gain of the checked handle.
AbstractButton {
    id: handle

    // 1 .. 10.
    property int band: 1
    property VXEQGraphCalc calc
    property VXParameterAccessor freq
    property VXParameterAccessor gain
    property VXParameterAccessor quality
    // Only a bell band has a Q to change; a shelf's Alt-drag moves it.
    property bool bell: true
    // One of the band's strip controls (or its shape button) is in use.
    property bool stripOperating: false
    property real minimumX: 0
    property real maximumX: 0
    property real minimumY: 0
    property real maximumY: 0

    readonly property real radius: width / 2
    readonly property bool dragging: mouse.dragging
    readonly property bool highlighted: mouse.containsMouse || dragging || stripOperating
    // What the band's on/off button shows as in operation.
    readonly property bool operating: dragging || mouse.wheelUsed

    width: 27
    height: 27
    checkable: true
    focusPolicy: Qt.ClickFocus
    z: checked ? 1 : 0
    scale: dragging ? 1.3 : highlighted ? 1.1 : 1.0

    background: Item {
        Rectangle {
            id: disc
            anchors.centerIn: parent
            width: 21
            height: 21
            radius: width / 2
            color: handle.highlighted ? Qt.rgba(Style.current.handleOnColor.r, Style.current.handleOnColor.g,
                                                Style.current.handleOnColor.b, 0.4)
                                      : Qt.rgba(Style.current.handleOfColor.r, Style.current.handleOfColor.g,
                                                Style.current.handleOfColor.b, 0.3)
        }

        DropShadow {
            anchors.fill: disc
            source: disc
            radius: 6
            color: "#a0000000"
        }
    }

    contentItem: GmText {
        objectName: "bandNumber"
        state: "Bold10p"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: handle.highlighted ? Style.current.handleOnTextColor : Style.current.handleOfTextColor
        text: handle.band
    }

    MouseArea {
        id: mouse

        property bool dragging: false
        property bool altDragging: false
        property point start
        property int startQ: 0
        property real wheelAccumulator: 0
        property bool wheelUsed: false

        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        drag.target: altDragging ? null : handle
        drag.threshold: 0
        drag.minimumX: handle.minimumX
        drag.maximumX: handle.maximumX
        drag.minimumY: handle.minimumY
        drag.maximumY: handle.maximumY

        onPressed: event => {
            handle.forceActiveFocus()
            handle.checked = true
            if ((event.modifiers & Qt.AltModifier) && handle.bell) {
                altDragging = true
                start = mapToItem(handle.parent, event.x, event.y)
                startQ = handle.quality.value()
            }
            dragging = true
        }

        onPositionChanged: event => {
            if (!dragging)
                return
            if (altDragging) {
                const now = mapToItem(handle.parent, event.x, event.y)
                const dx = now.x - start.x
                const dy = now.y - start.y
                handle.quality.setValue(startQ + (Math.abs(dy) > Math.abs(dx) ? dy : -dx))
                return
            }
            // Both from the position the drag gave: the frequency's echo
            // places the handle anew.
            const frequency = handle.calc.freqFromCanvasX(handle.x + handle.radius)
            const level = handle.calc.gainFromCanvasY(handle.y + handle.radius)
            handle.freq.setRealValue(frequency)
            handle.gain.setRealValue(level)
        }

        onReleased: finish()
        onCanceled: finish()
        onExited: wheelUsed = false

        function finish() {
            altDragging = false
            dragging = false
        }

        onWheel: event => {
            if (!handle.checked) {
                handle.checked = true
                return
            }
            wheelUsed = true
            const minimum = handle.gain.minimum()
            const moved = SliderMath.wheel(wheelAccumulator, event.angleDelta.y, handle.gain.value() - minimum)
            wheelAccumulator = moved.accumulator
            handle.gain.setValue(minimum + moved.steps)
        }
    }
}
