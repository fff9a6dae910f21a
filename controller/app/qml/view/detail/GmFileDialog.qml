import QtQuick
import QtQuick.Dialogs
import Qt.labs.platform as Platform

// The dialog that picks preset files to import.
FileDialog {
    title: "Please choose a Preset file"
    currentFolder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
    nameFilters: ["Preset files (*.qkpreset)"]
}
