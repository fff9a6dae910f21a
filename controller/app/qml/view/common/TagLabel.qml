import QtQuick

// One numbered tag of a guide layer: the number in a green circle and, on
// its right, the explanation on a white rounded label (left out for a tag
// that only repeats a number explained elsewhere).
Item {
    id: tag

    property int number: 0
    property alias text: label.text
    // 2 makes the label one and a half times as high, for two-line texts.
    property int wide: 1
    property bool numberOnly: false
    property real labelWidth: 254
    readonly property real labelHeight: wide === 2 ? 57 : 38

    width: numberOnly ? circle.width : circle.width + 4 + labelWidth
    height: numberOnly ? circle.height : labelHeight

    Rectangle {
        id: circle
        width: 30
        height: 30
        radius: 15
        anchors.verticalCenter: parent.verticalCenter
        color: "#7ac943"

        GmText {
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            state: "Bold14p"
            color: "white"
            text: tag.number
        }
    }

    Rectangle {
        x: circle.width + 4
        width: tag.labelWidth
        height: tag.labelHeight
        radius: 8
        color: "white"
        visible: !tag.numberOnly

        GmText {
            id: label
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            verticalAlignment: Text.AlignVCenter
            state: "Regular12p"
            color: "black"
            wrapMode: Text.WordWrap
            maximumLineCount: tag.wide === 2 ? 3 : 2
            elide: Text.ElideRight
        }
    }
}
