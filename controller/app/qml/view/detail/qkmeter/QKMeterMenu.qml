import QtQuick
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/style"

// The meter tab at the lower left of the main window: closed, an icon;
// open, the meter view. Its lower edge stays in place as it opens.
Rectangle {
    id: menu

    property bool activeButton: false
    property color textColor: "#e6e6e6"
    property bool meterWindowOpened: false
    readonly property alias view: view

    signal openQKMeterWindow()
    signal aroundTopQKMeterWindow()

    x: 1
    y: activeButton ? 488 - (view.height - closedTab.height) : 488
    width: activeButton ? view.width : closedTab.width
    height: activeButton ? view.height : closedTab.height
    color: "transparent"

    function initInputSwitch() {
        view.initInputSwitch()
    }

    function updateMeter(count) {
        view.updateMeter(count)
    }

    function setOpen(open) {
        activeButton = open
        view.activeButton = open
        if (open)
            view.initInputSwitch()
    }

    // The shortcut: closed, then HDMI, then USB, then closed again.
    function displaySwitching() {
        if (meterWindowOpened)
            return
        view.clear()
        if (!activeButton) {
            QKApplication.meterType = false
            setOpen(true)
        } else if (!QKApplication.meterType) {
            QKApplication.meterType = true
            view.initInputSwitch()
        } else {
            setOpen(false)
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: {
            if (menu.meterWindowOpened) {
                menu.aroundTopQKMeterWindow()
                return
            }
            view.clear()
            menu.setOpen(!menu.activeButton)
        }
    }

    GmImage {
        id: closedTab

        objectName: "closedTab"
        width: menu.meterWindowOpened ? 48 : 57
        height: 48
        visible: !menu.activeButton
        source: menu.meterWindowOpened ? "qrc:/images/tab_round_short.svg"
                                       : Style.current.collabo ? "qrc:/images/collab_svg/meter/tab_meter.svg"
                                                               : "qrc:/images/tab_meter.svg"

        GmIconImage {
            x: 9
            y: 9
            width: 28
            height: 28
            source: Style.current.collabo ? "qrc:/images/collab_svg/meter/meter_icon.svg"
                                          : "qrc:/images/meter_icon.svg"
            color: menu.meterWindowOpened ? "#555555" : "#999999"
        }
    }

    QKMeterView {
        id: view

        onOpenQKMeterAction: menu.openQKMeterWindow()
        onCloseQKMeterWindow: menu.setOpen(false)
    }
}
