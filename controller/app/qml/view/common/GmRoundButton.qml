import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/view/common/style"

// A round push button bound to a parameter, or with `offline` a local flag.
// It toggles (on at the press, off at a later release), or with onRelease is
// on only while held; withTimer then keeps it on for at least `interval` ms.
// The pointer and the Space key press it alike; key repeats are ignored.
Item {
    id: roundButton

    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo
    property real mWidth: 66
    property real mHeight: 66
    property real myRadius: width / 2
    property string text: ""
    property string textState: "Bold20p"
    property url source
    property real imageWidth: width
    property real imageHeight: height
    property real imageX: (width - imageWidth) / 2
    property real imageY: (height - imageHeight) / 2
    property bool visibleTip: false
    property string toolTipText: ""
    // QML reads a binding named on<Capital> as a signal handler: owners set
    // onValue and onRelease from script.
    property bool onValue: false
    property bool offline: false
    property bool onRelease: false
    property bool withTimer: false
    property int interval: 1000
    property bool executed: false
    readonly property bool pressed: mouse.pressed || spaceHeld
    property bool spaceHeld: false
    property bool cancelled: false

    width: mWidth
    height: mHeight
    opacity: enabled ? 1 : 0.3
    activeFocusOnTab: false

    function value() {
        return accessor.value()
    }

    function setValue() {
        accessor.setValue(1)
    }

    function setValue2(v) {
        accessor.setValue(v)
    }

    function updateValue() {
        if (!offline && accessor.isActive())
            onValue = accessor.value(VXParameterAccessor.BOOL)
    }

    function timed() {
        return onRelease && withTimer
    }

    function setValueEx() {
        if (timed() && onTimer.running) {
            onTimer.restart()
            onTimer.restarted = true
            return
        }
        if (offline)
            onValue = !onValue
        else
            accessor.setValue(onValue ? 0 : 1)
    }

    function press() {
        cancelled = false
        if (onValue) {
            if (timed())
                onTimer.start()
            return
        }
        setValueEx()
        if (onValue && timed())
            onTimer.start()
        executed = true
    }

    function release() {
        if (cancelled) {
            cancelled = false
            return
        }
        if (onRelease) {
            if (onValue)
                setValueEx()
        } else if (onValue && !executed) {
            setValueEx()
        }
        executed = false
    }

    function cancel() {
        if (cancelled)
            return
        if (onRelease && onValue)
            setValueEx()
        executed = false
        cancelled = true
    }

    VXParameterAccessor {
        id: accessor
        onNotifyParamIDChanged: roundButton.updateValue()
        onValueChanged: roundButton.updateValue()
    }

    Timer {
        id: onTimer
        // Set when a release came before the on-time passed: the expiry
        // then switches off.
        property bool restarted: false
        interval: roundButton.interval
        repeat: false
        onTriggered: {
            if (!restarted)
                return
            restarted = false
            roundButton.setValueEx()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: roundButton.myRadius
        color: roundButton.pressed ? "#262626" : Style.current.btnBackColor
        border.width: 2
        border.color: Style.current.btnBorderColor
    }

    GmIconImage {
        x: roundButton.imageX
        y: roundButton.imageY
        width: roundButton.imageWidth
        height: roundButton.imageHeight
        visible: roundButton.source.toString() !== ""
        source: roundButton.source
        color: roundButton.onValue ? Style.current.btnOnTextColor : "#999999"
    }

    GmText {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        state: roundButton.textState
        color: roundButton.onValue ? Style.current.btnOnTextColor : Style.current.btnOfTextColor
        text: roundButton.text
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: roundButton.visibleTip
        onPressed: {
            roundButton.forceActiveFocus(Qt.MouseFocusReason)
            roundButton.press()
        }
        onReleased: roundButton.release()
        onExited: {
            if (pressed)
                roundButton.cancel()
        }
        onCanceled: roundButton.cancel()
    }

    GmToolTip {
        objectName: "toolTip"
        text: roundButton.toolTipText
        visible: roundButton.visibleTip && mouse.containsMouse && !mouse.pressed
                 && roundButton.toolTipText !== ""
    }

    // X11 reports a held key's repeats as release and press pairs, and Qt
    // does not flag every pair as a repeat: a Space release counts only when
    // no press follows it at once.
    Timer {
        id: spaceRelease
        interval: 50
        onTriggered: {
            roundButton.spaceHeld = false
            roundButton.release()
        }
    }

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (spaceRelease.running) {
            spaceRelease.stop()
            return
        }
        if (event.isAutoRepeat || spaceHeld)
            return
        spaceHeld = true
        press()
    }
    Keys.onReleased: event => {
        if (event.key !== Qt.Key_Space)
            return
        event.accepted = true
        if (!event.isAutoRepeat && spaceHeld)
            spaceRelease.restart()
    }
}
