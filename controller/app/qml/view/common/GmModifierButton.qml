import QtQuick
import "KeyModifier.js" as KeyModifier

// A push button that reports whether the Control and Shift keys are held
// (Meta and Shift as Qt names them on macOS) while it has keyboard focus;
// `released` flips on every release of the button.
Item {
    id: modifierButton

    property string text: ""
    property bool modifierPressed: false
    property bool released: false
    readonly property int modifierKeys: KeyModifier.modifierButtonKeys()

    width: 88
    height: 46
    focus: true

    Keys.onPressed: event => {
        if (KeyModifier.hasModifierButtonKeys(event.modifiers))
            modifierPressed = true
    }
    Keys.onReleased: event => {
        if (!KeyModifier.hasModifierButtonKeys(event.modifiers))
            modifierPressed = false
    }

    Rectangle {
        anchors.fill: parent
        radius: 30
        color: mouse.pressed ? "#1a1a1a" : "#4d4d4d"
        border.width: 2
        border.color: "black"
    }

    GmText {
        anchors.fill: parent
        state: "Bold12p"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: modifierButton.enabled ? "white" : "gray"
        text: modifierButton.text
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        onPressed: modifierButton.forceActiveFocus(Qt.MouseFocusReason)
        onReleased: modifierButton.released = !modifierButton.released
    }
}
