import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Qt.labs.folderlistmodel
import Qt.labs.platform as Platform
import "qrc:/view/common"

// The dialog that picks preset files to import. Qt's own non-native file
// dialog, which stands in for the system's, takes one file at a time; this
// one takes several in FileDialog.OpenFiles mode: a click picks a file,
// Control-click adds or drops one, Shift-click a run, a double click opens
// a folder or opens the files with the clicked one among them.
Popup {
    id: dialog

    property string title: "Please choose a Preset file"
    property url currentFolder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
    property var nameFilters: ["Preset files (*.qkpreset)"]
    property int fileMode: FileDialog.OpenFile
    // The picked files' URLs, in the folder's order.
    property var selectedFiles: []
    // The row a Shift-click runs from.
    property int anchorRow: -1

    signal accepted()
    signal rejected()

    // "Preset files (*.qkpreset)" gives "*.qkpreset".
    function patterns() {
        const found = []
        for (const filter of nameFilters) {
            const inside = /\(([^)]*)\)/.exec(filter)
            for (const pattern of (inside ? inside[1] : filter).split(" "))
                if (pattern !== "")
                    found.push(pattern)
        }
        return found
    }

    function accept() {
        if (selectedFiles.length === 0)
            return
        close()
        accepted()
    }

    function reject() {
        close()
        rejected()
    }

    function enter(folder) {
        currentFolder = folder
        selectedFiles = []
        anchorRow = -1
    }

    function pick(row, modifiers) {
        const file = folderModel.get(row, "fileUrl")
        const several = fileMode === FileDialog.OpenFiles
        if (several && (modifiers & Qt.ShiftModifier) && anchorRow !== -1) {
            const files = []
            for (let i = Math.min(anchorRow, row); i <= Math.max(anchorRow, row); ++i)
                if (!folderModel.get(i, "fileIsDir"))
                    files.push(folderModel.get(i, "fileUrl"))
            selectedFiles = files
            return
        }
        anchorRow = row
        if (several && (modifiers & Qt.ControlModifier)) {
            const kept = selectedFiles.filter(picked => String(picked) !== String(file))
            selectedFiles = kept.length === selectedFiles.length ? inFolderOrder(kept.concat([file])) : kept
        } else {
            selectedFiles = [file]
        }
    }

    function inFolderOrder(files) {
        const names = files.map(String)
        const ordered = []
        for (let i = 0; i < folderModel.count; ++i) {
            const file = folderModel.get(i, "fileUrl")
            if (names.indexOf(String(file)) !== -1)
                ordered.push(file)
        }
        return ordered
    }

    function isPicked(file) {
        return selectedFiles.some(picked => String(picked) === String(file))
    }

    width: 560
    height: 400
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 12

    // Centred in the window, wherever the owner stands.
    onAboutToShow: {
        selectedFiles = []
        anchorRow = -1
        const window = parent ? parent.Window.window : null
        if (window) {
            const origin = parent.mapFromItem(null, (window.width - width) / 2, (window.height - height) / 2)
            x = Math.round(origin.x)
            y = Math.round(origin.y)
        }
    }

    background: Rectangle {
        color: "#2b2b2b"
        border.color: "#666666"
        radius: 6
    }

    contentItem: Item {
        Keys.onEscapePressed: dialog.reject()

        GmText {
            id: titleText
            objectName: "title"
            width: parent.width
            height: 24
            state: "Bold14p"
            color: "white"
            elide: Text.ElideRight
            text: dialog.title
        }

        Button {
            id: upButton
            objectName: "parentFolderButton"
            y: titleText.height + 6
            width: 30
            height: 26
            text: "\u2191"
            enabled: String(folderModel.parentFolder) !== ""
            onClicked: dialog.enter(folderModel.parentFolder)
        }

        GmText {
            objectName: "folderText"
            x: upButton.width + 8
            y: upButton.y
            width: parent.width - x
            height: upButton.height
            state: "Regular12p"
            color: "#cccccc"
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideMiddle
            text: decodeURIComponent(String(dialog.currentFolder).replace(/^file:\/\//, ""))
        }

        Rectangle {
            id: listFrame
            y: upButton.y + upButton.height + 6
            width: parent.width
            height: parent.height - y - buttons.height - 8
            color: "#1a1a1a"
            border.color: "#4d4d4d"

            ListView {
                id: files
                objectName: "fileList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                model: FolderListModel {
                    id: folderModel
                    folder: dialog.currentFolder
                    nameFilters: dialog.patterns()
                    showDirsFirst: true
                    showDotAndDotDot: false
                    showHidden: false
                    sortField: FolderListModel.Name
                }
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string fileName
                    required property url fileUrl
                    required property bool fileIsDir
                    readonly property bool picked: dialog.isPicked(fileUrl)

                    objectName: "fileDialogDelegate" + index
                    width: files.width
                    height: 26
                    color: picked ? "#00739c" : area.containsMouse ? "#333333" : "transparent"

                    GmText {
                        x: 8
                        width: parent.width - 16
                        height: parent.height
                        state: "Regular12p"
                        color: "white"
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideMiddle
                        text: row.fileIsDir ? row.fileName + "/" : row.fileName
                    }

                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: mouse => {
                            if (!row.fileIsDir)
                                dialog.pick(row.index, mouse.modifiers)
                        }
                        onDoubleClicked: {
                            if (row.fileIsDir) {
                                dialog.enter(row.fileUrl)
                                return
                            }
                            if (!row.picked)
                                dialog.selectedFiles = [row.fileUrl]
                            dialog.accept()
                        }
                    }
                }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 32
            spacing: 8

            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: dialog.reject()
            }
            Button {
                objectName: "openButton"
                text: "Open"
                enabled: dialog.selectedFiles.length > 0
                onClicked: dialog.accept()
            }
        }
    }
}
