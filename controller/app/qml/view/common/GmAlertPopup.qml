import QtQuick
import QtQuick.Controls.Basic

// An alert box with one OK button, centred in the design space of its
// parent. OK flips clickedRbutton and closes it.
Popup {
    id: alert

    // Carried for the owner: 0 none, 1 question, 2 information, 3 warning,
    // 4 critical.
    property int specified: 0
    property url iconSource
    property string upperText: "Alert."
    property string lowerText: "The preset name is too long."
    property bool lowerVisible: false
    property bool clickedRbutton: false

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    x: 280
    y: 195
    width: 400
    height: 150
    padding: 0

    background: Rectangle {
        color: "#808080"
        radius: 10
        border.width: 1
        border.color: "black"
    }

    GmImage {
        x: 40
        y: 35
        width: 35
        height: 35
        source: alert.iconSource
    }

    GmText {
        id: upper
        objectName: "upperText"
        x: 83
        y: 37
        width: alert.width - x - 20
        state: "Regular21p"
        color: "#e6e6e6"
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        text: alert.upperText
    }

    GmText {
        id: lower
        objectName: "lowerText"
        x: upper.x
        y: upper.y + upper.height + 10
        width: upper.width
        visible: alert.lowerVisible
        state: "Regular14p"
        color: "#e6e6e6"
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        text: alert.lowerText
    }

    GmPushButton {
        objectName: "ok"
        x: (alert.width - width) / 2
        y: upper.y + upper.height + 20
        width: 108
        height: 45
        mRadius: 10
        focusPolicy: Qt.ClickFocus
        text: "OK"
        onClicked: {
            alert.clickedRbutton = !alert.clickedRbutton
            alert.close()
        }
    }
}
