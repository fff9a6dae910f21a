import QtQuick
import "qrc:/view/common/KeyModifier.js" as KeyModifier

// The shell's keyboard shortcuts, as the platform names them: macOS has
// its own page keys and takes Meta (the Control key) where others take
// Control.
Item {
    id: shortcuts

    // The main window.
    property var shell: null
    property string os: Qt.platform.os
    readonly property bool macOS: KeyModifier.isMacOS(os)

    Shortcut {
        sequences: shortcuts.macOS ? ["Ctrl+Shift+]"] : [StandardKey.NextChild]
        onActivated: shortcuts.shell.nextPage()
    }

    Shortcut {
        sequence: "Ctrl+Shift+["
        enabled: shortcuts.macOS
        onActivated: shortcuts.shell.previousPage()
    }

    Shortcut {
        sequence: StandardKey.Save
        onActivated: {
            if (shortcuts.shell.anyPageDirty())
                shortcuts.shell.homeView.save()
        }
    }

    Shortcut {
        sequence: shortcuts.macOS ? "Meta+H" : "Ctrl+H"
        onActivated: shortcuts.shell.selectPage(0)
    }

    Shortcut {
        sequence: shortcuts.macOS ? "Meta+M" : "Ctrl+M"
        onActivated: shortcuts.shell.qkMeterMenu.displaySwitching()
    }

    Repeater {
        model: ["1", "2", "3"]

        Item {
            required property string modelData
            required property int index

            Shortcut {
                sequence: modelData
                autoRepeat: false
                onActivated: shortcuts.shell.switchGameEffect(index)
            }
        }
    }
}
