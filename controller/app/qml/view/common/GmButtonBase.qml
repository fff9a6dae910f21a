import QtQuick
import QtQuick.Controls.Basic
import "qrc:/view/common/style"

// What the text buttons share: focus by click only unless the owner gives
// Tab focus, the Space key ignored, and with Tab focus Return and Enter
// pressing the button on key down and clicking it on key up. The border is
// the highlight colour while the owner marks it in operation or while it has
// Tab focus.
AbstractButton {
    id: base

    property bool inOperation: false
    readonly property bool tabFocus: (focusPolicy & Qt.TabFocus) === Qt.TabFocus
    readonly property color borderColor: inOperation || (tabFocus && activeFocus)
                                         ? Style.current.venderColor : Style.current.btnBorderColor

    focusPolicy: Qt.ClickFocus
    opacity: enabled ? 1 : 0.3

    function isReturnKey(event) {
        return tabFocus && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space) {
            event.accepted = true
        } else if (isReturnKey(event)) {
            event.accepted = true
            if (!event.isAutoRepeat)
                base.down = true
        }
    }
    Keys.onReleased: event => {
        if (event.key === Qt.Key_Space) {
            event.accepted = true
        } else if (isReturnKey(event)) {
            event.accepted = true
            if (!event.isAutoRepeat && base.down) {
                base.down = undefined
                base.clicked()
            }
        }
    }
}
