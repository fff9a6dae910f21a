.pragma library

// The platform's modifier keys as the controls read them. On macOS Qt reports
// the Command key as Control and the Control key as Meta.

const heldModifiers = Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier

function isMacOS(os) {
    const name = os === undefined ? Qt.platform.os : os
    return name === "osx" || name === "macos"
}

// The modifier that resets a value control: Command on macOS, Control
// elsewhere; Qt reports both as Control.
function controlModifier() {
    return Qt.ControlModifier
}

// The key labelled Control, as Qt reports it on the platform.
function controlKeyModifier(os) {
    return isMacOS(os) ? Qt.MetaModifier : Qt.ControlModifier
}

function isControlModifierAlone(modifiers) {
    return (modifiers & heldModifiers) === controlModifier()
}

// The combination a modifier-aware button reports: the Control and Shift keys.
function modifierButtonKeys(os) {
    return controlKeyModifier(os) | Qt.ShiftModifier
}

function hasModifierButtonKeys(modifiers, os) {
    const keys = modifierButtonKeys(os)
    return (modifiers & keys) === keys
}
