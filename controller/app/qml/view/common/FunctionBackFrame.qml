import QtQuick
import "qrc:/view/common/style"

// A titled group frame of a page, with the slider grooves and the value
// field background its controls sit on.
GroupFrame {
    id: frame

    property bool enableFlag: true
    property bool slider100back: false
    property bool sliderFlatback: false
    property real sliderWidth: 205
    property real sliderFlatX: 319
    property real sliderFlatY: 26
    property bool sliderPanback: false

    width: 648
    height: 70
    fontColor: enableFlag ? "#e6e6e6" : "gray"

    Rectangle {
        objectName: "slider100back"
        x: 319
        y: 32
        width: 205
        height: 4
        radius: 2
        visible: frame.slider100back
        color: Style.current.faderBackColor
    }

    Rectangle {
        objectName: "sliderFlatback"
        x: frame.sliderFlatX
        y: frame.sliderFlatY + 6
        width: frame.sliderWidth
        height: 4
        radius: height / 2
        visible: frame.sliderFlatback
        color: Style.current.faderBackColor
    }

    Item {
        objectName: "sliderPanback"
        visible: frame.sliderPanback

        Rectangle {
            x: 217
            y: 32
            width: 296
            height: 4
            radius: 2
            color: Style.current.faderBackColor
        }
        Rectangle {
            x: 364
            y: 26
            width: 2
            height: 16
            color: Style.current.faderBackColor
        }
    }

    Rectangle {
        objectName: "valueBack"
        x: 560
        y: 19
        width: 62
        height: 30
        radius: 20
        visible: frame.slider100back || frame.sliderFlatback || frame.sliderPanback
        color: Style.current.textBoxBackColor
    }
}
