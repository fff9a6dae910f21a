import QtQuick
import vqkapp 1.0

// The preset authoring mode of a preset page: while the main window's
// presetDialog is set, the page asks here where it would save directly.
// The dialog's OK either overwrites the preset (its display name and
// attribute, the mixer's current data, then the typed UUID as its file
// name) or has the page create a new one with the typed name and attribute.
Item {
    id: authoring

    // Off in the delivered application, whose window never sets it.
    property bool on: Window.window !== null && Window.window.presetDialog === true
    readonly property alias dialog: dialog
    // The save the dialog was opened for.
    property var pending: null

    // path: the preset file to overwrite ("" when there is none, which only
    // a create can save); kind and block: overwritePreset's; create(name,
    // vender): the page's save of a new preset; done(name): what the page
    // does after a save.
    function ask(path, name, kind, block, create, done) {
        pending = { path: path, kind: kind, block: block, create: create, done: done }
        dialog.fileName = path !== "" ? GmPreset.uuid(path) : ""
        dialog.friendName = name !== "" || path === "" ? name : GmPreset.friendlyName(path)
        dialog.open()
    }

    function write() {
        const job = pending
        pending = null
        if (job === null)
            return
        const name = dialog.friendName
        if (dialog.saveType || job.path === "") {
            job.create(name, dialog.venderType)
        } else {
            GmPreset.setFrieandName(job.path, name, dialog.venderType)
            GmPreset.overwritePreset(job.path, job.kind, job.block)
            if (dialog.fileName !== "" && dialog.fileName !== GmPreset.uuid(job.path))
                GmPreset.renameFile(job.path, dialog.fileName)
        }
        job.done(name)
    }

    anchors.fill: parent

    PresetDialog {
        id: dialog
        objectName: "presetDialog"
        onAccepted: authoring.write()
        onRejected: authoring.pending = null
    }
}
