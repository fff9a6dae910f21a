import QtQuick
import QtTest
import "qrc:/view/common"
import qktest 1.0
import "qrc:/view/common/Utf8.js" as Utf8

// The settings popups' frame on the display: the preset name field, the
// name length check with its alert, OK and CANCEL with the discard question,
// and what the owner is told through ok, cancel and willClose.
Item {
    id: page
    width: 960
    height: 540

    Component {
        id: popupComponent
        GmBasePopup {
            title: "EQ SETTINGS"
            source: "qrc:/images/back.svg"
            presetType: true
            presetName: "Custom"
        }
    }

    TestCase {
        id: test
        name: "BasePopup"
        when: windowShown

        function cleanup() {
            mouseMove(page, 950, 530)
        }

        function opened(properties) {
            const popup = createTemporaryObject(popupComponent, page, properties || {})
            popup.open()
            tryCompare(popup, "opened", true, 5000)
            return popup
        }

        function part(popup, name) {
            return findChild(popup.contentItem, name)
        }

        function clickOk(popup) {
            mouseClick(findChild(part(popup, "okCancel"), "ok"), 32, 20)
        }

        function clickCancel(popup) {
            mouseClick(findChild(part(popup, "okCancel"), "cancel"), 32, 20)
        }

        function confirmationOf(popup) {
            return part(popup, "confirmation")
        }

        function test_utf8Length_data() {
            return [
                { tag: "empty", text: "", bytes: 0 },
                { tag: "ASCII", text: "Custom 1", bytes: 8 },
                { tag: "two-byte", text: "é", bytes: 2 },
                { tag: "three-byte", text: "プリセット", bytes: 15 },
                { tag: "four-byte", text: "😀", bytes: 4 },
                { tag: "a lone high surrogate", text: "a\ud800b", bytes: 5 },
                { tag: "a lone low surrogate at the end", text: "a\udc00", bytes: 4 },
                { tag: "mixed", text: "Aé€😀", bytes: 10 },
            ]
        }

        function test_utf8Length(data) {
            compare(Utf8.byteLength(data.text), data.bytes)
        }

        function test_theNameLengthCheck_data() {
            return [
                { tag: "42 three-byte characters (126 bytes)", name: "あ".repeat(42), accepted: true },
                { tag: "43 three-byte characters (129 bytes)", name: "あ".repeat(43), accepted: false },
                { tag: "127 ASCII characters", name: "a".repeat(127), accepted: true },
                { tag: "128 ASCII characters", name: "a".repeat(128), accepted: false },
                { tag: "not editable, 43 three-byte characters", name: "あ".repeat(43),
                  editEnable: false, accepted: true },
            ]
        }

        function test_theNameLengthCheck(data) {
            const popup = opened({ presetName: data.name,
                                   editEnable: data.editEnable === undefined ? true : data.editEnable })
            compare(part(popup, "nameField").text, data.name)
            clickOk(popup)
            const alert = part(popup, "alert")
            if (data.accepted) {
                compare(popup.ok, true)
                compare(popup.presetName, data.name)
                tryCompare(popup, "visible", false, 5000)
                compare(alert.visible, false)
                return
            }
            compare(popup.ok, false)
            tryCompare(alert, "opened", true, 5000)
            compare(popup.confirmationOpened, true)
            compare(findChild(alert.contentItem, "upperText").text, "The preset name is too long.")
            compare(alert.specified, 3)
            if (data.tag.startsWith("43"))
                verify(QKTestRig.saveScreenshot(page, "base-popup-name-too-long") !== "")
            wait(300)
            compare(popup.visible, true, "the popup stays open")
            mouseClick(findChild(alert.contentItem, "ok"), 54, 22)
            tryCompare(alert, "visible", false, 5000)
            compare(popup.confirmationOpened, false)
            compare(popup.visible, true)
            compare(popup.ok, false)
        }

        function test_cancelWithoutAnEditClosesAtOnce_data() {
            return [
                { tag: "the application goes on running", closeApp: false },
                { tag: "the application is closing", closeApp: true },
            ]
        }

        function test_cancelWithoutAnEditClosesAtOnce(data) {
            const popup = opened({ closeApp: data.closeApp })
            clickCancel(popup)
            compare(confirmationOf(popup).visible, false)
            compare(popup.confirmationOpened, false)
            tryCompare(popup, "visible", false, 5000)
            compare(popup.cancel, false, "nothing to discard")
            compare(popup.willClose, data.closeApp)
            compare(popup.ok, false)
        }

        function test_cancelAfterOneTypedCharacterAsks() {
            const popup = opened({ closeApp: true })
            const field = part(popup, "nameField")
            mouseClick(field, 10, 15)
            verify(field.activeFocus)
            compare(field.selectedText, "Custom", "taking focus selects all")
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_X)
            compare(field.text, "Customx")
            verify(popup.localDirty)
            clickCancel(popup)
            const question = confirmationOf(popup)
            tryCompare(question, "opened", true, 5000)
            compare(popup.confirmationOpened, true)
            compare(findChild(question.contentItem, "upperLabel").text, "Do you want to discard the current edit?")
            compare(findChild(question.contentItem, "lowerLabel").text, "You cannot undo this operation.")
            compare(question.specified, 3)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "base-popup-discard-question") !== "")

            // Its CANCEL: the popup stays, the application does not close.
            mouseClick(question.buttonAt(1), 54, 22)
            tryCompare(question, "visible", false, 5000)
            compare(popup.visible, true)
            compare(popup.closeApp, false)
            compare(popup.cancel, false)
            compare(popup.confirmationOpened, false)

            // Its OK: the edit is discarded and both close.
            clickCancel(popup)
            tryCompare(question, "opened", true, 5000)
            mouseClick(question.buttonAt(2), 54, 22)
            compare(popup.cancel, true)
            tryCompare(popup, "visible", false, 5000)
            compare(question.visible, false)
            compare(popup.willClose, false, "a discarded edit does not go on closing the application")
            compare(popup.ok, false)
        }

        // A host that reset device values on opening marks the popup dirty,
        // so its CANCEL asks and the host restores on `cancel`.
        function test_aHostMarkedDirtyOnOpeningIsAskedOnCancel() {
            const popup = createTemporaryObject(popupComponent, page)
            popup.aboutToShow.connect(() => { popup.localDirty = true })
            popup.open()
            tryCompare(popup, "opened", true, 5000)
            clickCancel(popup)
            tryCompare(confirmationOf(popup), "opened", true, 5000)
            mouseClick(confirmationOf(popup).buttonAt(2), 54, 22)
            compare(popup.cancel, true)
            tryCompare(popup, "visible", false, 5000)
            compare(popup.localDirty, false, "cleared with the closing")
        }

        function test_childrenCloseLeavesTheClosingToTheOwner() {
            const popup = opened({ childrenClose: true })
            clickOk(popup)
            compare(popup.ok, true)
            wait(300)
            compare(popup.visible, true)
            popup.close()
            tryCompare(popup, "visible", false, 5000)
        }

        function test_theNameField() {
            const popup = opened()
            const field = part(popup, "nameField")
            verify(!field.activeFocus)
            popup.presetNamefocus = !popup.presetNamefocus
            verify(field.activeFocus, "flipping presetNamefocus focuses the field")
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Return)
            verify(!field.activeFocus, "Return leaves the field")
            compare(popup.presetName, "a")
            compare(field.cursorPosition, 0)

            mouseClick(part(popup, "clearButton"), 12, 12)
            compare(field.text, "")
            verify(field.activeFocus, "the clear button focuses the field")
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_Escape)
            verify(!field.activeFocus, "Escape leaves the field")
            compare(popup.presetName, "b", "leaving stores the text")
            compare(popup.visible, true, "the owner handles Escape")

            mouseClick(field, 10, 15)
            verify(field.activeFocus)
            mouseClick(page, 600, 300)
            verify(!field.activeFocus, "a click elsewhere takes the focus")
        }

        function test_aReadOnlyNameIsNotEdited() {
            const popup = opened({ editEnable: false })
            const field = part(popup, "nameField")
            mouseClick(field, 10, 15)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_X)
            compare(field.text, "Custom")
            verify(!popup.localDirty)
        }

        function test_okAndCancelFromCode() {
            let popup = opened()
            popup.setOk()
            compare(popup.ok, true)
            tryCompare(popup, "visible", false, 5000)
            popup = opened()
            popup.setCancel()
            tryCompare(popup, "visible", false, 5000)
            compare(popup.cancel, false)
        }

        function test_closingThePopupClosesItsQuestion() {
            const popup = opened({ localDirty: true })
            popup.setCancel()
            tryCompare(confirmationOf(popup), "opened", true, 5000)
            popup.close()
            tryCompare(confirmationOf(popup), "visible", false, 5000)
            tryCompare(popup, "visible", false, 5000)
            compare(popup.confirmationOpened, false)
        }

        function test_theTitleBarLayout() {
            const popup = opened()
            const bar = part(popup, "titleBar")
            compare(bar.mapToItem(page, 0, 0), Qt.point(161, 1))
            compare(bar.width, 648)
            compare(bar.height, 48)
            compare(part(popup, "nameBox").mapToItem(bar, 0, 0), Qt.point(244, 9))
            compare(part(popup, "okCancel").mapToItem(bar, 0, 0), Qt.point(517, 1))
            compare(popup.width, 960)
            compare(popup.height, 540)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "base-popup") !== "")
        }
    }
}
