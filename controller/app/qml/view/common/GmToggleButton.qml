import QtQuick
import QtQuick.Controls.Basic

// A list item button for delegates whose model has the roles `checked` and
// `selected`: the checked item is outlined, in edit mode the selected ones
// are lit. A text cut to two lines shows the whole text as a tool tip.
GmButtonBase {
    id: toggleButton

    property bool editMode: false
    property bool selected: false
    // An owner with a palette of its own sets these.
    property color textColor: down ? Qt.rgba(179 / 255, 179 / 255, 179 / 255, 1)
                                   : Qt.rgba(230 / 255, 230 / 255, 230 / 255, 1)
    property color fillColor: editMode && selected
                              ? (down ? Qt.rgba(77 / 255, 77 / 255, 77 / 255, 1)
                                      : Qt.rgba(128 / 255, 128 / 255, 128 / 255, 1))
                              : (down ? Qt.rgba(26 / 255, 26 / 255, 26 / 255, 1)
                                      : Qt.rgba(38 / 255, 38 / 255, 38 / 255, 1))
    property color frameColor: !editMode && checked ? "#00cfff" : "black"

    implicitWidth: 108
    implicitHeight: 45
    hoverEnabled: true

    background: Rectangle {
        radius: 10
        color: toggleButton.fillColor
        border.width: 2
        border.color: toggleButton.frameColor
    }

    contentItem: GmText {
        id: label
        leftPadding: 4
        rightPadding: 4
        state: "Bold12p"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // Words are broken only when one alone is wider than the button.
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: toggleButton.textColor
        text: toggleButton.text
    }

    GmToolTip {
        objectName: "toolTip"
        text: toggleButton.text
        visible: toggleButton.hovered && label.truncated
    }
}
