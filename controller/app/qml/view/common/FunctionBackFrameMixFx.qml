import QtQuick
import "qrc:/view/common/style"

// A group frame with an icon and one title, or two titles of which one is
// selected (shown in fontColor, the other dimmed).
Rectangle {
    id: frame

    property url source
    property bool imageVisible: true
    property real iconWidth: 24
    property real iconHeight: 24
    property string title: ""
    property real title1X: 171
    // One title centred; two at a third and two thirds of the height.
    property real title1Y: (twoTitle ? height / 3 : height / 2) - title1.height / 2
    property string title1State: "Bold18p"
    property bool twoTitle: false
    property string title2: ""
    property real title2Y: height * 2 / 3 - title1.height / 2
    property string title2State: "Bold18p"
    property bool selectTitle2: false
    property color fontColor: "#e6e6e6"
    property color text2Color: twoTitle && !selectTitle2 ? "#707070" : fontColor
    property bool toolTipOn: true
    property string toolTipText: ""
    property string toolTipText2: ""

    x: 160
    y: 0
    width: 648
    height: twoTitle ? 158 : 111
    radius: 10
    color: Style.current.functionBackColor
    border.width: 1
    border.color: Style.current.functionBorderColor

    GmImage {
        objectName: "icon"
        x: 38
        y: (frame.height - height) / 2
        width: frame.iconWidth
        height: frame.iconHeight
        visible: frame.imageVisible
        source: frame.source
    }

    GmToolTipText {
        id: title1
        objectName: "title1"
        x: frame.title1X
        y: frame.title1Y
        state: frame.title1State
        color: frame.twoTitle && frame.selectTitle2 ? "#707070" : frame.fontColor
        text: frame.title
        toolTipOn: frame.toolTipOn
        toolTipText: frame.toolTipText
    }

    GmToolTipText {
        objectName: "title2"
        x: frame.title1X
        y: frame.title2Y
        visible: frame.twoTitle
        state: frame.title2State
        color: frame.text2Color
        text: frame.title2
        toolTipOn: frame.toolTipOn
        toolTipText: frame.toolTipText2
    }
}
