import QtQuick
import "qrc:/view/common/style"

// What every group frame of the pages shares: the rounded background with
// its border (or the border alone) and the title with its tool tip.
Rectangle {
    id: frame

    property string title: ""
    property real titleX: 31
    property real titleY: 21
    property string titleState: "Bold18p"
    property alias titleRoom: titleText.room
    property color fontColor: "#e6e6e6"
    property color titleColor: fontColor
    property bool borderOnly: false
    property bool toolTipOn: true
    property string toolTipText: ""
    readonly property alias titleText: titleText

    radius: 10
    color: borderOnly ? "transparent" : Style.current.functionBackColor
    border.width: 1
    border.color: Style.current.functionBorderColor

    GmToolTipText {
        id: titleText
        objectName: "title"
        x: frame.titleX
        y: frame.titleY
        state: frame.titleState
        color: frame.titleColor
        text: frame.title
        toolTipOn: frame.toolTipOn
        toolTipText: frame.toolTipText
    }
}
