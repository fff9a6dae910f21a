import QtQuick
import QtQuick.Controls.Basic
import QtTest
import "qrc:/view"
import "qrc:/view/common"

// The buttons that hold no parameter, worked with the mouse and keyboard on
// the display.
Item {
    id: page
    width: 400
    height: 300

    Component { id: modifierComponent; GmModifierButton { x: 20; y: 20; text: "INSTALL" } }
    Component { id: okCancelComponent; GmOkCancelButton { x: 20; y: 20 } }
    Component { id: toggleComponent; GmToggleButton { x: 20; y: 20 } }
    Component { id: pushComponent; GmPushButton { x: 20; y: 20; text: "PUSH" } }
    Component {
        id: radioPair
        Item {
            property alias first: first
            property alias second: second
            ButtonGroup { id: group }
            GmRadioButtonEx { id: first; x: 20; y: 20; buttonGroup: group }
            GmRadioButtonEx { id: second; x: 80; y: 20; buttonGroup: group }
        }
    }

    Component {
        id: checkMarkComponent
        Rectangle {
            property alias mark: mark
            x: 200; y: 20; width: 40; height: 40
            color: "black"
            CheckMark { id: mark; anchors.fill: parent; color: "red" }
        }
    }

    TestCase {
        name: "PlainButtons"
        when: windowShown

        function test_modifierButtonReportsControlAndShiftHeld() {
            const button = createTemporaryObject(modifierComponent, page)
            button.forceActiveFocus()
            keyPress(Qt.Key_Control, Qt.ControlModifier)
            verify(!button.modifierPressed, "Control alone")
            keyPress(Qt.Key_Shift, Qt.ControlModifier | Qt.ShiftModifier)
            verify(button.modifierPressed)
            keyRelease(Qt.Key_Shift, Qt.ControlModifier)
            verify(!button.modifierPressed)
            keyRelease(Qt.Key_Control, Qt.NoModifier)
            const released = button.released
            mouseClick(button)
            compare(button.released, !released)
            mouseClick(button)
            compare(button.released, released)
        }

        function test_okCancelFlipsItsFlags() {
            const bar = createTemporaryObject(okCancelComponent, page)
            mouseClick(bar, 30, 20)
            verify(bar.checkCancel)
            verify(!bar.checkOk)
            mouseClick(bar, 100, 20)
            verify(bar.checkOk)
            bar.setOk()
            verify(!bar.checkOk)
            bar.setCancel()
            verify(!bar.checkCancel)
            bar.enableOk = false
            mouseClick(bar, 100, 20)
            verify(!bar.checkOk, "a disabled OK")
            bar.popupType = false
            mouseClick(bar, 30, 20)
            verify(!bar.checkCancel, "no CANCEL outside a question")
        }

        function test_okCancelHalves_data() {
            return [{ tag: "normal", small: false, height: 46 }, { tag: "smallType", small: true, height: 40 }]
        }

        function test_okCancelHalves(data) {
            const bar = createTemporaryObject(okCancelComponent, page, { smallType: data.small })
            for (const name of ["cancel", "ok"]) {
                const half = findChild(bar, name)
                compare(half.width, 64)
                compare(half.height, data.height)
            }
            compare(findChild(bar, "ok").x, 66)
        }

        function test_aCutToggleTextHasItsWholeTextAsToolTip_data() {
            return [{ tag: "short", text: "Preset", tip: false },
                    { tag: "cut", text: "A preset name far too long for the two lines of a button", tip: true }]
        }

        function test_aCutToggleTextHasItsWholeTextAsToolTip(data) {
            const button = createTemporaryObject(toggleComponent, page, { text: data.text })
            const toolTip = findChild(button, "toolTip")
            mouseMove(page, 5, 5)
            mouseMove(button, 50, 20)
            if (data.tip) {
                tryVerify(() => toolTip.visible, 5000)
                compare(toolTip.text, data.text)
            } else {
                wait(900)
                verify(!toolTip.visible)
            }
            mouseMove(page, 5, 5)
        }

        function test_spaceNeverClicksAndReturnOnlyWithTabFocus_data() {
            return [{ tag: "GmPushButton", component: pushComponent },
                    { tag: "GmToggleButton", component: toggleComponent }]
        }

        function test_spaceNeverClicksAndReturnOnlyWithTabFocus(data) {
            const button = createTemporaryObject(data.component, page)
            clicks.target = button
            clicks.clear()
            mouseClick(button)
            compare(clicks.count, 1)
            verify(button.activeFocus, "a click gives focus")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(clicks.count, 1)
            button.focusPolicy = Qt.StrongFocus
            keyClick(Qt.Key_Space)
            compare(clicks.count, 1)
            keyClick(Qt.Key_Enter)
            compare(clicks.count, 2)
        }

        function test_radioButtonsOfAGroupExcludeEachOther() {
            const pair = createTemporaryObject(radioPair, page)
            mouseClick(pair.first.buttonID)
            verify(pair.first.buttonID.checked)
            mouseClick(pair.second.buttonID)
            verify(pair.second.buttonID.checked)
            verify(!pair.first.buttonID.checked)
            pair.first.buttonEnable = false
            mouseClick(pair.first.buttonID)
            verify(!pair.first.buttonID.checked)
        }

        function test_checkMarkGeometry() {
            const box = createTemporaryObject(checkMarkComponent, page)
            // Corners at lineWidth 2: (2, 23.6), (16.4, 38), (38, 2).
            const onTheMark = [[9.2, 30.8], [27.2, 20], [36, 4]]
            const offTheMark = [[30, 34], [8, 8], [20, 25]]
            // The stroke is smoothed: a pixel on it is mostly, not wholly, inked.
            const inked = (c, ink) => Math.abs(c.r - ink.r) < 0.3 && Math.abs(c.g - ink.g) < 0.3
                                      && Math.abs(c.b - ink.b) < 0.3
            tryVerify(() => inked(grabImage(box).pixel(27, 20), Qt.color("red")), 5000)
            const shot = grabImage(box)
            for (const [x, y] of onTheMark)
                verify(inked(shot.pixel(x, y), Qt.color("red")), x + ", " + y + " is " + shot.pixel(x, y))
            for (const [x, y] of offTheMark)
                verify(Qt.colorEqual(shot.pixel(x, y), "black"), x + ", " + y + " is " + shot.pixel(x, y))
            box.mark.color = "white"
            tryVerify(() => inked(grabImage(box).pixel(27, 20), Qt.color("white")), 5000, "redrawn in the new colour")
        }

        SignalSpy { id: clicks; signalName: "clicked" }
    }
}
