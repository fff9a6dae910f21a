import QtQuick
import QtQuick.Controls.Basic
import QtTest
import qktest 1.0
import "qrc:/view"

// The firmware update view on the display over the real updater and a
// simulated mixer: its layout, the states the mixer's check leads to, focus,
// and its closing by Escape and by its buttons; screenshots of its three
// states. The update itself runs in the view's test on virtual time.
Item {
    id: shell

    width: 960
    height: 540

    Component {
        id: viewComponent
        FirmwareUpdateView {}
    }

    TestCase {
        name: "FirmwareUpdateView"
        when: windowShown

        property var view

        function init() {
            view = createTemporaryObject(viewComponent, shell)
        }

        function cleanup() {
            if (view.opened)
                view.close()
            tryVerify(() => !view.visible, 5000)
            QKTestRig.unplug()
        }

        function part(name) {
            return findChild(view.contentItem, name)
        }

        function plugged(model) {
            verify(QKTestRig.plug(model))
            verify(QKTestRig.waitUntilReady())
        }

        // Opens the view and waits until the mixer's check has led it to
        // the state.
        function openUntil(stateName) {
            view.open()
            tryCompare(view, "stateName", stateName, 20000)
        }

        function shown() {
            return ["cancelButton", "startButton", "okButton", "progressBar"]
                .filter(name => part(name).visible)
        }

        function test_popupSettings() {
            compare(view.visible, false)
            verify(view.modal)
            compare(view.closePolicy, Popup.CloseOnEscape)
            compare(view.stateName, "")
            compare(view.deviceID, "")
            verify(!view.updating())
            view.open()
            compare(Qt.rect(view.x, view.y, view.width, view.height), Qt.rect(183, 103, 582, 334))
            compare(view.deviceID, "", "the check waits for the view's first frame")
            tryCompare(view, "deviceID", "QK", 5000)
        }

        function test_layout() {
            plugged("QK10")
            openUntil("updatable")
            const at = item => item.mapToItem(view.contentItem, 0, 0)
            const geometry = item => {
                const p = at(item)
                return [p.x, p.y, item.width, item.height]
            }
            compare(geometry(part("startButton")), [316, 248, 109, 45])
            compare(geometry(part("cancelButton")), [157, 248, 109, 45])
            compare(geometry(part("progressBar")), [71, 205, 442, 15])
            compare([at(part("statusText")).x, at(part("statusText")).y], [72, 162])
            const rows = [["bootRow", 70], ["mainRow", 101], ["diceRow", 131]]
            for (const [name, y] of rows)
                compare(at(part(name)).y, y, name)
            compare(part("startButton").text, "START")
            compare(part("cancelButton").text, "CANCEL")
            compare(part("startButton").mRadius, 10)
            compare(part("startButton").disableTextColor, "#e6e6e6")
            compare(part("cancelButton").disableTextColor, "#e6e6e6")
            // The QK10 as it comes has an older main program.
            compare(part("mainRow").value, "V1.20   =>   V1.50.7")
            compare(part("bootRow").value, "V1.00")
            compare(part("diceRow").value, "V1.05")
            QKTestRig.saveScreenshot(view.contentItem, "firmware_update_updatable")
        }

        // While indeterminate a block of 30 % of the inner width slides across
        // in 3000 ms, again and again, clipped to the inner area.
        function test_indeterminateBarSlidesABlock() {
            plugged("QK10")
            openUntil("updatable")
            const bar = part("progressBar")
            const block = part("slidingBlock")
            bar.value = 0.5
            verify(!block.parent.visible)
            bar.indeterminate = true
            verify(block.parent.visible)
            verify(block.parent.clip)
            compare(block.parent.width, 438)
            compare(block.width, 0.3 * 438)
            const startedAt = Date.now()
            tryVerify(() => block.x > 100 && block.x < 200, 10000)
            const before = Date.now() - startedAt
            QKTestRig.saveScreenshot(view.contentItem, "firmware_update_indeterminate")
            // From -(block + 1) to the bar's width + 1: 574.4 px in 3000 ms.
            verify(before > 1000, "a third of the way no sooner than a second: " + before)
            tryVerify(() => block.x < 0, 5000, "starts again from the left")
            bar.indeterminate = false
            verify(!block.parent.visible)
        }

        function test_okIsCentredWhenNothingIsToUpdate() {
            plugged("QK20")
            openUntil("isNotHaveToUpdate")
            const ok = part("okButton")
            const p = ok.mapToItem(view.contentItem, 0, 0)
            compare([p.x, p.y, ok.width, ok.height], [236.5, 248, 109, 45])
            compare(ok.text, "OK")
        }

        function test_upToDateMixerOffersOnlyOk() {
            plugged("QK20")
            view.open()
            compare(view.stateName, "unknownUpdatable", "before the check has answered")
            compare(shown(), [])
            QKTestRig.saveScreenshot(view.contentItem, "firmware_update_unknown")
            tryCompare(view, "stateName", "isNotHaveToUpdate", 20000)
            compare(shown(), ["okButton"])
            compare(part("statusText").text, "Already updated.")
            verify(part("okButton").activeFocus, "OK has the focus")
            verify(!view.errorStatus)
            compare(part("bootRow").value, "V1.00")
            compare(part("mainRow").value, "V2.10")
            compare(part("diceRow").value, "V1.12")
            QKTestRig.saveScreenshot(view.contentItem, "firmware_update_up_to_date")
            mouseClick(shell, 20, 20)
            wait(100)
            verify(view.opened, "a click outside does not close it")
            mouseClick(part("okButton"))
            tryVerify(() => !view.visible, 5000)
            compare(view.deviceID, "", "the updater lets its engine go")
        }

        function test_modifierOffersTheUpdateOfAnUpToDateMixer() {
            plugged("QK20")
            view.modifierPressed = true
            openUntil("updatable")
            compare(shown(), ["cancelButton", "startButton", "progressBar"])
            compare(part("statusText").text, "")
            verify(part("startButton").enabled)
            verify(part("cancelButton").enabled)
            verify(part("cancelButton").activeFocus, "CANCEL has the focus")
            compare(part("progressBar").value, 0)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !view.visible, 5000)
            verify(!view.modifierPressed, "closing lets the modifier go")
        }

        function test_focusOkGivesStartTheFocus() {
            plugged("QK10")
            view.focusOk = true
            openUntil("updatable")
            tryVerify(() => part("startButton").activeFocus, 5000)
            mouseClick(part("cancelButton"))
            tryVerify(() => !view.visible, 5000)
            verify(!view.focusOk, "cleared once closed")
        }

        function test_startIsEnabledOnlyWhenSomethingIsToUpdate() {
            plugged("QK10")
            openUntil("updatable")
            verify(part("startButton").enabled)
            view.close()
            tryVerify(() => !view.visible, 5000)
            QKTestRig.unplug()
            plugged("QK20")
            openUntil("isNotHaveToUpdate")
            verify(!part("startButton").visible)
            verify(!part("startButton").enabled, "nothing to update, no modifier")
        }

        // Without a mixer there is no update file for it: the error is known
        // when the view opens, on every opening.
        function test_errorKnownAtOpeningShowsOnlyOk() {
            for (const opening of ["first", "again"]) {
                view.open()
                tryCompare(view, "deviceID", "QK", 5000, opening)
                compare(view.stateName, "isNotHaveToUpdate", opening)
                verify(view.errorStatus, opening)
                compare(part("statusText").text, "Update data is corrupted.", opening)
                compare(shown(), ["okButton"], opening)
                verify(part("okButton").activeFocus, opening)
                keyClick(Qt.Key_Escape)
                tryVerify(() => !view.visible, 5000)
            }
        }
    }
}
