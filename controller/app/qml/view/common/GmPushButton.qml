import QtQuick
import "qrc:/view/common/style"

// A plain push button with a text.
GmButtonBase {
    id: pushButton

    property real mRadius: 30
    property color offTextColor: "white"
    property color disableTextColor: "#938E78"
    property color offBkColor: Style.current.collabo ? Style.current.btnBackColor : "#4d4d4d"

    implicitWidth: 88
    implicitHeight: 46
    // The disabled text has its own colour; the button is not faded.
    opacity: 1

    background: Rectangle {
        radius: pushButton.mRadius
        color: pushButton.down ? "#1a1a1a" : pushButton.offBkColor
        border.width: 2
        border.color: pushButton.borderColor
    }

    contentItem: GmText {
        state: "Bold12p"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !pushButton.enabled ? pushButton.disableTextColor
                                   : pushButton.down ? "#e6e6e6" : pushButton.offTextColor
        text: pushButton.text
    }
}
