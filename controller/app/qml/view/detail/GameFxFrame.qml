import QtQuick
import "qrc:/view/common/style"

// The game effect page's frame: its dividing lines per model and the
// rounded area behind the preset's name.
Rectangle {
    id: frame

    property bool qk20: false

    x: frame.qk20 ? 160 : 92
    y: 68
    width: frame.qk20 ? 648 : 786
    height: 440
    radius: 10
    color: Style.current.functionBackColor
    border.color: Style.current.functionBorderColor

    component Line: Rectangle {
        color: frame.border.color
    }

    Line {
        visible: !frame.qk20
        x: 111
        width: 1
        height: frame.height
    }
    Line {
        visible: !frame.qk20
        x: 111
        y: 75
        width: frame.width - x
        height: 1
    }
    Line {
        x: frame.qk20 ? 0 : 111
        y: 220
        width: frame.width - x
        height: 1
    }

    Rectangle {
        objectName: "nameArea"
        x: frame.qk20 ? 88 : 156
        y: 18
        width: frame.qk20 ? 545 : 581
        height: 46
        radius: 30
        color: "#252525"
    }
}
