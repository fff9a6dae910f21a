import QtQuick
import QtTest
import qktest 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The question popup on the display: where its buttons stand and which one
// takes the focus for each number of buttons and each defaultFocus, what a
// click and the keyboard report, the check box by kind, and the Escape key
// refused by the export-overwrite form only.
Item {
    id: page
    width: 960
    height: 540

    Component {
        id: popupComponent
        SaveMessagePopup {}
    }

    TestCase {
        name: "SaveMessagePopup"
        when: windowShown

        function opened(properties) {
            const popup = createTemporaryObject(popupComponent, page, properties)
            popup.open()
            tryVerify(() => popup.opened, 5000)
            return popup
        }

        function button(popup, index) {
            return popup.buttonAt(index)
        }

        function test_layoutAndFocus_data() {
            // x of the left, centre and right buttons (-1: hidden) and the
            // index of the focused one.
            return [
                { tag: "one button", buttons: 0, defaultFocus: -1, xs: [-1, -1, 236], focus: 2 },
                { tag: "one button, focus on the left asked", buttons: 0, defaultFocus: 0, xs: [-1, -1, 236], focus: 2 },
                { tag: "one button, focus right", buttons: 0, defaultFocus: 2, xs: [-1, -1, 236], focus: 2 },
                { tag: "two buttons", buttons: 1, defaultFocus: -1, xs: [-1, 163, 311], focus: 1 },
                { tag: "two buttons, focus left asked", buttons: 1, defaultFocus: 0, xs: [-1, 163, 311], focus: 1 },
                { tag: "two buttons, focus centre", buttons: 1, defaultFocus: 1, xs: [-1, 163, 311], focus: 1 },
                { tag: "two buttons, focus right", buttons: 1, defaultFocus: 2, xs: [-1, 163, 311], focus: 2 },
                { tag: "three buttons", buttons: 2, defaultFocus: -1, xs: [88, 236, 384], focus: 2 },
                { tag: "three buttons, focus left", buttons: 2, defaultFocus: 0, xs: [88, 236, 384], focus: 0 },
                { tag: "three buttons, focus centre", buttons: 2, defaultFocus: 1, xs: [88, 236, 384], focus: 1 },
                { tag: "three buttons, focus right", buttons: 2, defaultFocus: 2, xs: [88, 236, 384], focus: 2 }
            ]
        }

        function test_layoutAndFocus(data) {
            const popup = opened({ buttons: data.buttons, defaultFocus: data.defaultFocus })
            compare([popup.x, popup.y, popup.width, popup.height], [183, 103, 583, 334])
            for (let i = 0; i < 3; ++i) {
                const b = button(popup, i)
                compare(b.visible, data.xs[i] >= 0, "button " + i + " shown")
                if (data.xs[i] < 0)
                    continue
                compare([b.x, b.y, b.width, b.height], [data.xs[i], 248, 108, 45], "button " + i)
                compare(b.mRadius, 10)
            }
            tryVerify(() => button(popup, data.focus).activeFocus, 5000, "focused button")
        }

        function test_clickInvertsItsFlagAndCloses_data() {
            return [
                { tag: "left", index: 0, flag: "clickedLbutton" },
                { tag: "centre", index: 1, flag: "clickedCbutton" },
                { tag: "right", index: 2, flag: "clickedRbutton" }
            ]
        }

        function test_clickInvertsItsFlagAndCloses(data) {
            const popup = opened({ buttons: 2 })
            const flags = ["clickedLbutton", "clickedCbutton", "clickedRbutton"]
            mouseClick(button(popup, data.index))
            tryVerify(() => !popup.visible, 5000)
            for (const f of flags)
                compare(popup[f], f === data.flag, f)
            popup.open()
            tryVerify(() => popup.opened, 5000)
            mouseClick(button(popup, data.index))
            tryVerify(() => !popup.visible, 5000)
            compare(popup[data.flag], false, "each click one change")
        }

        function test_returnAnswersTheFocusedButton() {
            const popup = opened({ buttons: 1 })
            tryVerify(() => button(popup, 1).activeFocus, 5000)
            keyClick(Qt.Key_Return)
            tryVerify(() => !popup.visible, 5000)
            verify(popup.clickedCbutton)
            verify(!popup.clickedRbutton)
        }

        function test_escape_data() {
            return [
                { tag: "question", overWrite: false, closes: true },
                { tag: "export-overwrite form", overWrite: true, closes: false }
            ]
        }

        function test_escape(data) {
            const popup = createTemporaryObject(popupComponent, page, { buttons: 1 })
            if (data.overWrite)
                popup.settingOverWriteMsgProperty()
            popup.open()
            tryVerify(() => popup.opened, 5000)
            keyClick(Qt.Key_Escape)
            if (data.closes) {
                tryVerify(() => !popup.visible, 5000)
            } else {
                wait(200)
                verify(popup.visible, "still open after Escape")
            }
            verify(!popup.clickedCbutton && !popup.clickedRbutton, "Escape answers nothing")
            if (!data.closes) {
                mouseClick(button(popup, 2))
                tryVerify(() => !popup.visible, 5000)
            }
        }

        function test_aShortQuestionKeepsItsLayout() {
            const popup = opened({ upperText: "Short", lowerVisible: true })
            compare(findChild(popup.contentItem, "lowerLabel").y, 159)
        }

        function test_overWriteFormRaisesAndElidesTheTexts() {
            const name = "A preset name far too long to stand on a single line of the question "
                         + "even at the widest it can be"
            const popup = opened({ upperText: name, lowerVisible: true })
            const upper = findChild(popup.contentItem, "upperLabel")
            const lower = findChild(popup.contentItem, "lowerLabel")
            compare([upper.x, upper.y, lower.x], [90, 123, 90])
            verify(upper.lineCount > 1, "wraps")
            verify(lower.y >= upper.y + upper.height, "the lower text stands below the wrapped upper one")
            popup.settingOverWriteMsgProperty()
            compare([upper.x, upper.y, lower.x, lower.y], [90, 102, 90, 138])
            const icon = findChild(popup.contentItem, "icon")
            compare(icon.y, 79)
            verify(upper.x >= icon.x + icon.width, "the text stands right of the icon")
            compare(upper.lineCount, 1)
            verify(upper.truncated, "elided at the right")
        }

        function test_checkBoxByKind_data() {
            return [
                { tag: "none", specified: 0, offered: true, box: false, icon: "" },
                { tag: "information", specified: 2, offered: true, box: true, icon: "qrc:/images/icon_info.svg" },
                { tag: "information without the box", specified: 2, offered: false, box: false,
                  icon: "qrc:/images/icon_info.svg" },
                { tag: "warning", specified: 3, offered: true, box: false, icon: "qrc:/images/icon_alert.svg" },
                { tag: "critical", specified: 4, offered: true, box: false, icon: "qrc:/images/icon_critical.svg" }
            ]
        }

        function test_checkBoxByKind(data) {
            const popup = opened({ specified: data.specified, checkbox: data.offered })
            const box = popup.getCheckBox()
            compare(box.visible, data.box)
            compare(String(popup.iconSource), data.icon)
            if (!data.box)
                return
            compare([box.x, box.y], [90, 200])
            compare([box.indicator.width, box.indicator.height], [18, 18])
            verify(!box.checked)
            mouseClick(box)
            verify(box.checked, "ticked")
        }

        function test_boxShowsTheStoredChoiceOnOpening() {
            const popup = createTemporaryObject(popupComponent, page, { notNext: true })
            popup.open()
            tryVerify(() => popup.opened, 5000)
            verify(popup.getCheckBox().checked)
            popup.close()
            popup.notNext = false
            popup.open()
            tryVerify(() => popup.opened, 5000)
            verify(!popup.getCheckBox().checked)
        }

        // Each kind as the pages ask: the close question of the shell with
        // three buttons, a name-in-use error, the export-overwrite form.
        function test_screenshots_data() {
            return [
                { tag: "three buttons", name: "question_three_buttons",
                  properties: { specified: 3, buttons: 2 } },
                { tag: "critical", name: "question_critical",
                  properties: { specified: 4, buttons: 0, rButtonText: "OK",
                                upperText: "The preset name is already in use." } },
                { tag: "export overwrite", name: "question_export_overwrite", overWrite: true,
                  properties: { specified: 3, buttons: 2, lButtonText: "CANCEL", cButtonText: "SKIP",
                                rButtonText: "OVERWRITE", lowerVisible: true,
                                upperText: "A very long preset file name that does not fit on one line.qkpreset",
                                lowerText: "Do you want to overwrite it?" } }
            ]
        }

        function test_screenshots(data) {
            const popup = createTemporaryObject(popupComponent, page, data.properties)
            if (data.overWrite)
                popup.settingOverWriteMsgProperty()
            popup.open()
            tryVerify(() => popup.opened, 5000)
            wait(100)
            verify(QKTestRig.saveScreenshot(page, data.name) !== "")
            // The panel is drawn in the popup colour where nothing covers it.
            tryVerify(() => Qt.colorEqual(QKTestRig.serverPixel(page, 183 + 300, 103 + 20),
                                          Style.current.popupBackColor), 5000,
                      "the display shows " + QKTestRig.serverPixel(page, 183 + 300, 103 + 20))
            popup.close()
        }

        function test_defaults() {
            const popup = createTemporaryObject(popupComponent, page)
            compare(popup.upperText, "Do you want to store changes in the unit?")
            compare(popup.lowerText, "Are you sure ?")
            compare(popup.checkboxText, "Do not show this message from now on.")
            compare([popup.lButtonText, popup.cButtonText, popup.rButtonText], ["DON'T SAVE", "SAVE", "CANCEL"])
            compare(popup.defaultFocus, -1)
            verify(popup.modal)
        }
    }
}
