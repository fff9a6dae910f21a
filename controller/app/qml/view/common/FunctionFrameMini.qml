import QtQuick
import "qrc:/view/common/style"

// A narrower titled group frame (266 wide with miniFrame).
Rectangle {
    id: frame

    property string title: ""
    property real titleY: (height - titleText.height) / 2
    property color fontColor: "#e6e6e6"
    property bool borderOnly: false
    property bool miniFrame: false
    property bool toolTipOn: true
    property string toolTipText: ""

    width: miniFrame ? 266 : 470
    height: 70
    radius: 10
    color: borderOnly ? "transparent" : Style.current.functionBackColor
    border.width: 1
    border.color: Style.current.functionBorderColor

    GmToolTipText {
        id: titleText
        objectName: "title"
        x: 28
        y: frame.titleY
        state: "Bold18p"
        color: frame.fontColor
        text: frame.title
        toolTipOn: frame.toolTipOn
        toolTipText: frame.toolTipText
    }
}
