import QtQuick
import QtQuick.Controls.Basic

// While the mixer stores, restores or initializes: a dark layer that takes
// every click and a running indicator. It ends itself 1500 ms after it
// starts, as the mixer sends no end of its own.
Item {
    id: overlay

    property bool running: false

    signal timedOut()

    width: 960
    height: 540
    visible: running

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.3
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    BusyIndicator {
        objectName: "busyIndicator"
        x: 457
        y: 246
        running: overlay.running
        // Light on the dark layer.
        palette.dark: "white"
    }

    Timer {
        interval: 1500
        running: overlay.running
        onTriggered: overlay.timedOut()
    }
}
