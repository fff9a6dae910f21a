import QtQuick
import QtTest
import QtQuick.Controls
import qktest 1.0
import "qrc:/view/common"

// The authoring mode's preset dialog on the display: closed until a page
// opens it, its fields and the two choices, and OK.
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

        function test_itOpensCentredWithItsLayout() {
            const dialog = opened()
            compare(dialog.x, (page.width - 450) / 2)
            compare(dialog.y, (page.height - 320) / 2)
            const fileField = part(dialog, "fileNameField")
            const friendField = part(dialog, "friendNameField")
            compare(Qt.rect(fileField.x, fileField.y, fileField.width, fileField.height), Qt.rect(105, 2, 300, 30))
            compare(Qt.size(friendField.width, friendField.height), Qt.size(140, 30))
            verify(friendField.y > fileField.y + fileField.height, "below the file name")
            const fileLabel = textItem(dialog, "File Name :")
            compare(Qt.point(fileLabel.x, fileLabel.y), Qt.point(13, 10))
            compare(fileLabel.color, Qt.color("navy"))
            compare(textItem(dialog, "Friend Name :").color, Qt.color("navy"))
            const note = textItem(dialog, "* New の時、User Preset なしにしておく事")
            verify(note)
            compare(note.color, Qt.color("red"))
            verify(note.font.bold)
            verify(note.y > part(dialog, "venderButton").mapToItem(note.parent, 0, 0).y, "under the choices")
            for (const name of ["createButton", "overwriteButton", "venderButton", "userButton"])
                compare(part(dialog, name).palette.windowText, Qt.color("navy"), name)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "preset-dialog") !== "")
        }

        function test_theChoicesSetTheTypes_data() {
            return [
                { tag: "Create", button: "createButton", saveType: true, venderType: true },
                { tag: "Overwrite", button: "overwriteButton", saveType: false, venderType: true },
                { tag: "User", button: "userButton", saveType: false, venderType: false },
                { tag: "Vender", button: "venderButton", saveType: false, venderType: true },
            ]
        }

        function test_theChoicesSetTheTypes(data) {
            const dialog = opened()
            // From the other choice of each pair, so every click changes it.
            mouseClick(part(dialog, data.saveType ? "overwriteButton" : "createButton"))
            mouseClick(part(dialog, data.venderType ? "userButton" : "venderButton"))
            mouseClick(part(dialog, data.button))
            if (data.button === "createButton" || data.button === "overwriteButton")
                mouseClick(part(dialog, data.venderType ? "venderButton" : "userButton"))
            else
                mouseClick(part(dialog, data.saveType ? "createButton" : "overwriteButton"))
            compare(dialog.saveType, data.saveType)
            compare(dialog.venderType, data.venderType)
            verify(part(dialog, data.button).checked)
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
}
