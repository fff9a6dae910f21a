import QtQuick
import "qrc:/QKApplication"
import "TextFonts.js" as TextFonts

// The round "?" button that switches the operation guide on and off.
GmButtonBase {
    id: guideButton

    x: 920
    y: 10
    width: 30
    height: 30
    checkable: true
    text: "?"

    background: Rectangle {
        radius: width / 2
        color: guideButton.checked ? "#6FC23A" : "#cccccc"
        border.width: guideButton.checked ? 2 : 0
        border.color: "white"
    }

    contentItem: Text {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: TextFonts.family(QKApplication.currentLanguage)
        font.pixelSize: 23
        font.bold: true
        color: guideButton.checked ? "white" : "#444444"
        text: guideButton.text
    }
}
