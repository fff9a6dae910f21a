import QtQuick
import "qrc:/view/common"

// The black layer that covers the window while no mixer is bound: the
// maker's logo and the "connect your device" box. It counts as shown
// whenever it is not fully transparent, so the shell's duties run as the
// fade starts and after it has fully ended.
Rectangle {
    id: view

    width: 960
    height: 540
    color: "black"
    opacity: 0
    visible: opacity !== 0

    function fadeIn(duration) {
        fade(1, duration)
    }

    function fadeOut(duration) {
        fade(0, duration)
    }

    function fade(to, duration) {
        animation.stop()
        if (view.opacity === to)
            return
        animation.to = to
        animation.duration = duration
        animation.start()
    }

    NumberAnimation {
        id: animation
        target: view
        property: "opacity"
    }

    // Nothing below takes a click while it shows.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    GmImage {
        x: 298
        y: 168
        width: 362
        height: 79
        source: "qrc:/images/logo_velmor.svg"
    }

    Rectangle {
        x: 276
        y: 280
        width: 408
        height: 94
        radius: 10
        color: "#f3808080"

        GmText {
            anchors.centerIn: parent
            state: "Regular21p"
            color: "white"
            text: qsTr("12000000")
        }
    }
}
