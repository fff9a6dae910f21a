import QtQuick
import "qrc:/view/common"

// The start-up splash: a black layer that fades in with the maker's logo.
// The shell continues its start-up when `timerOn` ends and sets `completed`
// once the splash is over; `fadedIn` once the logo is fully shown.
Rectangle {
    id: splash

    property alias timerOn: timer
    property bool completed: false
    property bool fadedIn: false

    width: 960
    height: 540
    color: "black"
    opacity: 0

    NumberAnimation on opacity {
        from: 0
        to: 1
        duration: 500
        onFinished: splash.fadedIn = true
    }

    GmImage {
        x: 300
        y: 230
        width: 362
        height: 79
        fillMode: Image.PreserveAspectFit
        source: "qrc:/images/logo_velmor.svg"
    }

    Timer {
        id: timer
        interval: 2000
        repeat: false
        running: true
    }
}
