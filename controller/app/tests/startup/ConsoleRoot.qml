import QtQml

// Logs through the QML console at every level, then quits.
QtObject {
    property Timer quit: Timer {
        interval: 0
        running: true
        onTriggered: Qt.quit()
    }

    Component.onCompleted: {
        console.log("console says log")
        console.info("console says info")
        console.warn("console says warn")
        console.error("console says error")
    }
}
