import QtQuick
import QtTest
import QtQuick.Controls
import qktest 1.0
import "qrc:/view/common"

// The authoring mode's preset dialog on the display: closed until a page
// opens it, its fields and the two choices, and OK; and the delivered shell,
// which is not in the authoring mode.
Item {
    id: page
    width: 960
    height: 540

    Rectangle {
        anchors.fill: parent
        color: "#202830"
    }

    Component {
        id: dialogComponent
        PresetDialog {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: test
        name: "PresetDialog"
        when: windowShown

        function opened(properties) {
            const dialog = createTemporaryObject(dialogComponent, page, properties || {})
            verify(dialog)
            dialog.open()
            tryCompare(dialog, "opened", true, 5000)
            return dialog
        }

        function part(dialog, name) {
            return findChild(dialog.contentItem, name)
        }

        function textItem(dialog, text) {
            const found = []
            const search = item => {
                if (item.text === text && item.color !== undefined && item.font !== undefined
                        && item.toString().indexOf("TextField") < 0)
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    search(item.children[i])
            }
            search(dialog.contentItem)
            return found.length === 1 ? found[0] : null
        }

        function test_itStartsClosedWithItsDefaults() {
            const dialog = createTemporaryObject(dialogComponent, page)
            verify(!dialog.visible, "nothing opens it but a page in the authoring mode")
            compare(dialog.title, "Preset dialog")
            compare(dialog.width, 450)
            compare(dialog.height, 320)
            verify(dialog.typeVisible)
            compare(dialog.fileName, "")
            compare(dialog.friendName, "")
            verify(!dialog.saveType, "Overwrite chosen")
            verify(dialog.venderType, "Vender chosen")
        }

        function test_itOpensCentredWithItsTexts() {
            const dialog = opened()
            compare(Qt.point(dialog.x, dialog.y), Qt.point((page.width - 450) / 2, (page.height - 320) / 2))
            for (const label of ["File Name :", "Friend Name :"])
                compare(textItem(dialog, label).color, Qt.color("navy"), label)
            const choices = { createButton: "Create", overwriteButton: "Overwrite", venderButton: "Vender",
                              userButton: "User" }
            for (const name in choices) {
                compare(part(dialog, name).text, choices[name])
                compare(part(dialog, name).palette.windowText, Qt.color("navy"), name)
            }
            const note = textItem(dialog, "* New の時、User Preset なしにしておく事")
            verify(note)
            compare(note.color, Qt.color("red"))
            verify(note.font.bold)
            verify(note.y > part(dialog, "venderButton").mapToItem(note.parent, 0, 0).y, "under the choices")
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "preset-dialog") !== "")
        }

        // Clicks through the window; each pair keeps one choice of its own.
        function test_theChoicesSetTheTypes_data() {
            return [
                { tag: "nothing clicked", clicks: [], saveType: false, venderType: true },
                { tag: "Create", clicks: ["createButton"], saveType: true, venderType: true },
                { tag: "User", clicks: ["userButton"], saveType: false, venderType: false },
                { tag: "Create, User", clicks: ["createButton", "userButton"], saveType: true, venderType: false },
                { tag: "Create, Overwrite", clicks: ["createButton", "overwriteButton"], saveType: false,
                  venderType: true },
                { tag: "User, Vender, Create", clicks: ["userButton", "venderButton", "createButton"],
                  saveType: true, venderType: true },
                { tag: "Create twice", clicks: ["createButton", "createButton"], saveType: true, venderType: true },
            ]
        }

        function test_theChoicesSetTheTypes(data) {
            const dialog = opened()
            for (const name of data.clicks)
                mouseClick(part(dialog, name))
            compare(dialog.saveType, data.saveType)
            compare(dialog.venderType, data.venderType)
            compare([part(dialog, "createButton").checked, part(dialog, "overwriteButton").checked],
                    [data.saveType, !data.saveType])
            compare([part(dialog, "venderButton").checked, part(dialog, "userButton").checked],
                    [data.venderType, !data.venderType])
        }

        function test_theFieldsCarryTheNames() {
            const dialog = opened({ fileName: "2f1c7a4e-0d3b-4a55-9a61-3c0e8b7d2a10", friendName: "Arena" })
            const fileField = part(dialog, "fileNameField")
            const friendField = part(dialog, "friendNameField")
            compare(fileField.text, "2f1c7a4e-0d3b-4a55-9a61-3c0e8b7d2a10")
            compare(friendField.text, "Arena")
            mouseClick(friendField)
            verify(friendField.activeFocus)
            friendField.selectAll()
            for (const key of [Qt.Key_F, Qt.Key_P, Qt.Key_S])
                keyClick(key)
            compare(dialog.friendName, "fps")
            mouseClick(fileField)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_1)
            compare(dialog.fileName, "2f1c7a4e-0d3b-4a55-9a61-3c0e8b7d2a101")
        }

        function test_typeVisibleHidesTheAttributeChoice() {
            const dialog = opened({ typeVisible: false })
            verify(!part(dialog, "venderButton").visible)
            verify(!part(dialog, "userButton").visible)
            verify(part(dialog, "createButton").visible)
            verify(dialog.venderType)
        }

        function test_okClosesAndKeepsTheChoices() {
            const dialog = opened({ fileName: "uuid", friendName: "Name" })
            const accepted = createTemporaryObject(spyComponent, test, { target: dialog, signalName: "accepted" })
            mouseClick(part(dialog, "createButton"))
            mouseClick(part(dialog, "userButton"))
            const button = dialog.standardButton(Dialog.Ok)
            verify(button)
            compare(button.text, "OK")
            mouseClick(button)
            tryCompare(dialog, "visible", false, 5000)
            compare(accepted.count, 1)
            verify(dialog.saveType)
            verify(!dialog.venderType)
            compare(dialog.fileName, "uuid")
            compare(dialog.friendName, "Name")
        }
    }

    ShellTestCase {
        name: "PresetDialogInTheShell"

        function shown(item, text) {
            if (!item.visible)
                return false
            if (item.text === text)
                return true
            for (let i = 0; i < item.children.length; ++i)
                if (shown(item.children[i], text))
                    return true
            return false
        }

        function named(item, name, found) {
            if (item.objectName === name)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                named(item.children[i], name, found)
            return found
        }

        function test_theDeliveredShellIsNotInTheAuthoringMode() {
            connect("QK10")
            compare(shell.presetDialog, false)
            verify(!shown(shell.contentItem, "Preset dialog"), "no preset dialog on the window")
        }

        // The four preset pages follow the window's presetDialog.
        function test_thePresetPagesFollowTheWindowsPresetDialog() {
            connect("QK10")
            for (let page = 1; page <= 4; ++page)
                shell.selectPage(page)
            const authorings = named(shell.contentItem, "presetAuthoring", [])
            compare(authorings.length, 4)
            verify(authorings.every(authoring => !authoring.on))
            shell.presetDialog = true
            verify(authorings.every(authoring => authoring.on))
            shell.presetDialog = false
            verify(authorings.every(authoring => !authoring.on))
        }
    }
}
