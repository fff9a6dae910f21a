import QtQuick

// A group frame with an icon and one title, or two titles of which one is
// selected (shown in fontColor, the other dimmed).
GroupFrame {
    id: frame

    property url source
    property bool imageVisible: true
    property real iconWidth: 24
    property real iconHeight: 24
    property alias title1X: frame.titleX
    property alias title1Y: frame.titleY
    property alias title1State: frame.titleState
    property bool twoTitle: false
    property string title2: ""
    property real title2Y: height * 2 / 3 - titleText.height / 2
    property string title2State: "Bold18p"
    property bool selectTitle2: false
    property color text2Color: twoTitle && !selectTitle2 ? "#707070" : fontColor
    property string toolTipText2: ""

    x: 160
    y: 0
    width: 648
    height: twoTitle ? 158 : 111
    titleX: 171
    // One title centred; two at a third and two thirds of the height.
    titleY: (twoTitle ? height / 3 : height / 2) - titleText.height / 2
    titleColor: twoTitle && selectTitle2 ? "#707070" : fontColor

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
