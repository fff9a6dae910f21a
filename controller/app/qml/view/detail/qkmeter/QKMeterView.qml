import QtQuick
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/style"

// The open meter tab: the source switch, the pop-out button that opens the
// meter window, and the disc.
GmImage {
    id: view

    property bool activeButton: false
    property alias meterType: disc.meterType
    property var windowModel
    readonly property alias disc: disc
    readonly property alias inputSwitch: inputSwitch
    readonly property alias popOut: popOut

    signal closeQKMeterWindow()
    signal openQKMeterAction()

    width: 171
    height: 94
    visible: activeButton
    source: Style.current.collabo ? "qrc:/images/collab_svg/meter/tab_meter_L.svg"
                                  : "qrc:/images/tab_meter_L.svg"

    function clear() {
        disc.clear()
    }

    function updateMeter(count) {
        disc.updateMeter(count)
    }

    function initInputSwitch() {
        inputSwitch.meterType = QKApplication.meterType
        disc.meterType = QKApplication.meterType
    }

    QKMeterInputSwitch {
        id: inputSwitch

        onClickedChanged: {
            view.clear()
            QKApplication.meterType = !QKApplication.meterType
            view.initInputSwitch()
        }
    }

    MouseArea {
        id: popOut

        x: 136
        width: 26
        height: 26
        onReleased: {
            if (!containsMouse)
                return
            view.clear()
            view.openQKMeterAction()
        }

        GmIconImage {
            x: 10
            y: 6
            width: 9
            height: 9
            source: "qrc:/images/meter_popup.svg"
            color: popOut.pressed && popOut.containsMouse ? Style.current.venderColor : "white"
        }
    }

    QKMeterBack {
        id: disc

        x: 62
        y: 4
    }
}
