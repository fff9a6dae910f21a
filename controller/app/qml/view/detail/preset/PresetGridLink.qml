import QtQuick

// The two grids of a preset page mark together: marking in one (it toggles
// its allOffSelected) clears the marks of the other.
Item {
    property var first: null
    property var second: null

    Connections {
        target: first
        function onAllOffSelectedChanged() {
            if (second)
                second.allOffSelectedPreset()
        }
    }
    Connections {
        target: second
        function onAllOffSelectedChanged() {
            if (first)
                first.allOffSelectedPreset()
        }
    }
}
