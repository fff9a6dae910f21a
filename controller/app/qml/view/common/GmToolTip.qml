import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import "TipPlacement.js" as TipPlacement

// A tool tip of the item it is declared in, placed when it opens beside
// that item, inside the window and clear of the neighbouring texts and
// controls where there is room.
ToolTip {
    id: tip

    // Where the owner would have it, in the item's coordinates.
    property real preferredX: parent ? (parent.width - width) / 2 : 0

    delay: 500
    onAboutToShow: {
        if (parent)
            TipPlacement.place(tip, parent, preferredX, T.Overlay.overlay)
    }
}
