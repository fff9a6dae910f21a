import QtQuick
import QtQuick.Window
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/style"

// The meter as a small frameless window of its own. Its content is laid out
// at the minimum size and scaled with the window; the shell stores its
// geometry (settingsX ... settingsHeight) and flies it in from and out to
// the meter tab (parentX, parentButtom).
Window {
    id: meterWindow

    readonly property real designWidth: QKApplication.qkMeterWindowWidth
    readonly property real designHeight: QKApplication.qkMeterWindowHeight

    property alias state: states.state
    property bool meterType: true
    property real windowX: 0
    property real windowY: 0
    property real parentX: 0
    property real parentButtom: 0
    property bool closed: false
    property bool resized: false
    property bool moved: false
    property real settingsX: 0
    property real settingsY: 0
    property real settingsWidth: 0
    property real settingsHeight: 0
    property int moveDuration: 0
    property int fadeDuration: 0
    readonly property alias disc: disc
    readonly property alias inputSwitch: inputSwitch

    readonly property bool transitionRunning: toOn.running || onToOff.running
    property bool pointerMoving: false
    property bool changingState: false
    property size sizeAtPress
    property real handlePressWidth: 0
    property real handlePressX: 0
    property real handleDeltaX: 0
    // The size the handle asked for, until the platform has reported it.
    property size handleSize: Qt.size(0, 0)

    title: "QK Meter"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowSystemMenuHint
    modality: Qt.NonModal
    color: "transparent"
    minimumWidth: designWidth
    minimumHeight: designHeight
    visible: disc.opacity !== 0

    function initInputSwitch() {
        meterType = QKApplication.meterType
        inputSwitch.meterType = QKApplication.meterType
        disc.meterType = QKApplication.meterType
    }

    function updateMeter(count) {
        disc.updateMeter(count)
    }

    function updateWindowsPos() {
        windowX = x
        windowY = y
    }

    function setState(name, update) {
        if (update)
            updateWindowsPos()
        changingState = true
        states.state = name
        changingState = false
    }

    function setHeight(forWidth) {
        const width = forWidth === undefined ? meterWindow.width : forWidth
        return Math.floor(Math.max(width * designHeight / designWidth, designHeight))
    }

    // While quitting the state stays, so that the shell stores the window
    // as open. `closed` is inverted like the other reports, so that every
    // close, not only the first, reaches the shell.
    function closeWindow(terminating) {
        disc.clear()
        updateWindowsPos()
        if (terminating)
            return
        closed = !closed
        setState("QKMeter_OFF", false)
    }

    // A size other than the stored one goes back to it. The handle's size
    // is first announced by `resized` once the platform has reported both
    // sides of it, so the shell stores it before this compares.
    function setBackSize() {
        if (handleSize.width !== 0) {
            if (width !== handleSize.width || height !== handleSize.height)
                return
            handleSize = Qt.size(0, 0)
            resized = !resized
        }
        if (settingsWidth !== 0 && width !== settingsWidth)
            width = settingsWidth
        if (settingsHeight !== 0 && height !== settingsHeight)
            height = settingsHeight
    }

    function storeMovedPosition() {
        if (changingState || transitionRunning || pointerMoving || !visible)
            return
        settingsX = x
        settingsY = y
        moved = !moved
    }

    onWidthChanged: setBackSize()
    onHeightChanged: setBackSize()
    onXChanged: storeMovedPosition()
    onYChanged: storeMovedPosition()
    // Not transient for the main window, so that it stays on its own
    // screen; a window made inside another one would take it as its parent.
    Component.onCompleted: {
        transientParent = null
        updateWindowsPos()
    }

    Timer {
        id: resizeTimer

        interval: 100
        onTriggered: {
            const width = Math.max(meterWindow.handlePressWidth + meterWindow.handleDeltaX,
                                   meterWindow.designWidth)
            meterWindow.handleSize = Qt.size(width, meterWindow.setHeight(width))
            meterWindow.width = meterWindow.handleSize.width
            meterWindow.height = meterWindow.handleSize.height
            meterWindow.setBackSize()
        }
    }

    Item {
        id: content

        width: meterWindow.designWidth
        height: meterWindow.designHeight
        transform: Scale {
            xScale: meterWindow.width / meterWindow.designWidth
            yScale: meterWindow.height / meterWindow.designHeight
        }

        Rectangle {
            x: meterWindow.designWidth / 3 + 4
            width: 2 * meterWindow.designWidth / 3 - 4
            height: meterWindow.designHeight
            radius: 10
            color: Style.current.tabBackColor
        }
        Rectangle {
            y: meterWindow.designHeight / 4 + 16
            width: meterWindow.designWidth
            height: 3 * meterWindow.designHeight / 4 - 16
            radius: 10
            color: Style.current.tabBackColor
        }
        Rectangle {
            width: meterWindow.designWidth
            height: meterWindow.designWidth
            radius: 60
            color: Style.current.tabBackColor
        }

        MouseArea {
            anchors.fill: parent
            onPressed: {
                meterWindow.pointerMoving = true
                meterWindow.sizeAtPress = Qt.size(meterWindow.width, meterWindow.height)
                meterWindow.startSystemMove()
            }
            onReleased: {
                meterWindow.settingsX = meterWindow.x
                meterWindow.settingsY = meterWindow.y
                meterWindow.width = meterWindow.sizeAtPress.width
                meterWindow.height = meterWindow.sizeAtPress.height
                meterWindow.pointerMoving = false
                meterWindow.moved = !meterWindow.moved
            }
        }

        QKMeterBack {
            id: disc

            x: 5
            y: 4
            opacity: 0
        }

        QKMeterInputSwitch {
            id: inputSwitch

            horizontal: true
            onClickedChanged: {
                QKApplication.meterType = !QKApplication.meterType
                meterWindow.initInputSwitch()
                disc.clear()
            }
        }

        MouseArea {
            id: closeArea

            objectName: "closeArea"
            x: 79
            width: 22
            height: 22
            onReleased: {
                if (containsMouse)
                    meterWindow.closeWindow(false)
            }

            GmIconImage {
                x: 10
                y: 5
                width: 7
                height: 7
                source: "qrc:/images/meter_close.svg"
                color: closeArea.pressed && closeArea.containsMouse ? Style.current.venderColor : "white"
            }
        }

        GmImage {
            x: meterWindow.designWidth - 11
            y: meterWindow.designHeight - 11
            width: 9
            height: 9
            source: "qrc:/images/expansion.svg"

            MouseArea {
                id: handle

                objectName: "resizeHandle"
                anchors.fill: parent
                onPressed: mouse => {
                    meterWindow.handleSize = Qt.size(0, 0)
                    meterWindow.handlePressWidth = meterWindow.width
                    meterWindow.handlePressX = mapToGlobal(mouse.x, mouse.y).x
                    meterWindow.handleDeltaX = 0
                }
                onPositionChanged: mouse => {
                    meterWindow.handleDeltaX = mapToGlobal(mouse.x, mouse.y).x - meterWindow.handlePressX
                    if (!resizeTimer.running)
                        resizeTimer.start()
                }
            }
        }
    }

    StateGroup {
        id: states

        state: "QKMeter_First_OFF"
        states: [
            State {
                name: "QKMeter_First_OFF"
                PropertyChanges { target: disc; opacity: 0 }
            },
            State {
                name: "QKMeter_ON"
                PropertyChanges { target: meterWindow; x: meterWindow.windowX; y: meterWindow.windowY }
                PropertyChanges { target: disc; opacity: 1 }
            },
            State {
                name: "QKMeter_OFF"
                PropertyChanges { target: meterWindow; x: meterWindow.parentX; y: meterWindow.parentButtom }
                PropertyChanges { target: disc; opacity: 0 }
            }
        ]
        transitions: [
            Transition {
                id: toOn

                // From the tab to the remembered place (at the first opening
                // the current one).
                from: "QKMeter_OFF,QKMeter_First_OFF"
                to: "QKMeter_ON"
                NumberAnimation { target: meterWindow; property: "x"; from: meterWindow.parentX; duration: meterWindow.moveDuration }
                NumberAnimation { target: meterWindow; property: "y"; from: meterWindow.parentButtom; duration: meterWindow.moveDuration }
                NumberAnimation { target: disc; property: "opacity"; duration: meterWindow.fadeDuration }
            },
            Transition {
                id: onToOff

                from: "QKMeter_ON"
                to: "QKMeter_OFF"
                NumberAnimation { target: meterWindow; properties: "x,y"; duration: meterWindow.moveDuration }
                NumberAnimation { target: disc; property: "opacity"; duration: meterWindow.fadeDuration }
            }
        ]
    }
}
