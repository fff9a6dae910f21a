import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view/common"

// The parameter-bound buttons and switches worked with the mouse and the
// keyboard on the display, each case judged by what the simulated mixer
// received.
Item {
    id: page
    width: 400
    height: 300

    readonly property int echo: VXParamID.PARAM_ECHO_ONF
    readonly property int gate: VXParamID.PARAM_MIC_GATE_ONF
    readonly property int comp: VXParamID.PARAM_MIC_COMP_ONF
    // X keysym of the space bar.
    readonly property int spaceKeysym: 0x20

    ParameterModelBridge { id: bridge }

    Component {
        id: roundComponent
        GmRoundButton { x: 100; y: 100; text: "FX"; paramID: page.echo; channelNo: 0 }
    }
    Component {
        id: switchComponent
        GmSwitch { x: 100; y: 100; paramID: page.gate; channelNo: 0 }
    }
    Component {
        id: buttonComponent
        GmButton { x: 100; y: 100; text: "GATE"; paramID: page.gate; channelNo: 0 }
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function initTestCase() {
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
        }

        // The values the mixer was sent for the parameter since `from`.
        function sent(id, from) {
            return QKTestRig.received()
                .filter(r => r.kind === QKTestRig.SetParameter && r.id === id && r.channel === 0)
                .slice(from === undefined ? 0 : from)
                .map(r => r.value)
        }

        function momentary(withTimer) {
            const button = createTemporaryObject(roundComponent, page, { withTimer: withTimer })
            button.onRelease = true
            return button
        }

        // Turns the mixer's own knob to the other value and back, waiting each
        // time until the control shows it, so that no echo is still on its
        // way; answers where the list of what the mixer is sent stands.
        function startFrom(id, value, control, shown) {
            for (const v of [1 - value, value]) {
                verify(QKTestRig.turnKnob(id, 0, v))
                tryVerify(() => shown(control) === (v !== 0), 5000)
            }
            return sent(id).length
        }

        function waitForSent(id, from, expected, timeout) {
            tryVerify(() => sent(id, from).length >= expected.length, timeout === undefined ? 5000 : timeout,
                      "sent " + JSON.stringify(sent(id, from)))
            compare(sent(id, from), expected)
        }

        function test_roundButtonToggles() {
            const button = createTemporaryObject(roundComponent, page)
            const from = startFrom(echo, 0, button, b => b.onValue)
            mousePress(button, 33, 33)
            waitForSent(echo, from, [1])
            tryVerify(() => button.onValue, 5000)
            mouseRelease(button, 33, 33)
            mouseClick(page, 5, 5)
            compare(sent(echo, from), [1], "stays on after the release")
            mousePress(button, 33, 33)
            verify(button.onValue)
            mouseRelease(button, 33, 33)
            waitForSent(echo, from, [1, 0])
            tryVerify(() => !button.onValue, 5000)
        }

        function test_momentaryRoundButton() {
            const button = momentary(false)
            const from = startFrom(echo, 0, button, b => b.onValue)
            mousePress(button, 33, 33)
            waitForSent(echo, from, [1])
            tryVerify(() => button.onValue, 5000)
            mouseRelease(button, 33, 33)
            waitForSent(echo, from, [1, 0])
        }

        function test_momentaryRoundButtonWithTimer_data() {
            return [
                { tag: "pressed 200 ms", held: 200, offAtRelease: false },
                { tag: "pressed 1500 ms", held: 1500, offAtRelease: true }
            ]
        }

        function test_momentaryRoundButtonWithTimer(data) {
            const button = momentary(true)
            compare(button.interval, 1000)
            const from = startFrom(echo, 0, button, b => b.onValue)
            const pressedAt = Date.now()
            mousePress(button, 33, 33)
            waitForSent(echo, from, [1])
            tryVerify(() => button.onValue, 5000)
            wait(Math.max(0, data.held - (Date.now() - pressedAt)))
            mouseRelease(button, 33, 33)
            const releasedAt = Date.now()
            if (data.offAtRelease) {
                waitForSent(echo, from, [1, 0], 900)
            } else {
                wait(400)
                compare(sent(echo, from), [1], "still on 400 ms after the release")
                verify(button.onValue)
                waitForSent(echo, from, [1, 0])
                verify(Date.now() - releasedAt >= 1000, "off no sooner than 1000 ms after the release")
            }
            tryVerify(() => !button.onValue, 5000)
        }

        function test_spaceHeldOnARoundButtonIsOnePressAndOneRelease() {
            const button = momentary(false)
            const from = startFrom(echo, 0, button, b => b.onValue)
            mouseClick(button, 33, 33)
            verify(button.activeFocus, "a click gives focus")
            waitForSent(echo, from, [1, 0])
            const repeats = QKTestRig.holdKey(button, spaceKeysym, 1500)
            verify(repeats > 0, "the server repeated the held key " + repeats + " times")
            waitForSent(echo, from, [1, 0, 1, 0])
            wait(300)
            compare(sent(echo, from), [1, 0, 1, 0])
        }

        function test_spaceTapsToggleARoundButton() {
            const button = createTemporaryObject(roundComponent, page)
            const from = startFrom(echo, 0, button, b => b.onValue)
            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            waitForSent(echo, from, [1])
            tryVerify(() => button.onValue, 5000)
            // A release followed at once by a press is a held key's repeat;
            // a hand taps again no sooner than this.
            wait(100)
            keyClick(Qt.Key_Space)
            waitForSent(echo, from, [1, 0])
        }

        function test_cancelWhilePressed() {
            const button = momentary(false)
            const from = startFrom(echo, 0, button, b => b.onValue)
            mousePress(button, 33, 33)
            waitForSent(echo, from, [1])
            mouseMove(button, 33, 50, -1, Qt.LeftButton)
            mouseMove(button, 150, 50, -1, Qt.LeftButton)
            waitForSent(echo, from, [1, 0])
            mouseRelease(button, 150, 50)
            wait(300)
            compare(sent(echo, from), [1, 0], "the release after the cancel sends nothing")
            verify(!button.onValue)
        }

        function test_offlineRoundButtonFlipsItsOwnFlag() {
            const button = createTemporaryObject(roundComponent, page,
                                                 { offline: true, paramID: VXParamID.PARAM_INDEX_MAX })
            const from = sent(echo).length
            mouseClick(button, 33, 33)
            verify(button.onValue)
            mouseClick(button, 33, 33)
            verify(!button.onValue)
            wait(200)
            compare(sent(echo, from), [])
        }

        function test_switchSendsOnAndOff() {
            const control = createTemporaryObject(switchComponent, page)
            const from = startFrom(gate, 0, control, s => s.checked)
            mouseClick(control, 27, 15)
            waitForSent(gate, from, [1])
            mouseClick(control, 27, 15)
            waitForSent(gate, from, [1, 0])
        }

        function test_parentOnSwitchLeavesTurningOnToThePage() {
            const control = createTemporaryObject(switchComponent, page, { parentOn: true })
            const marker = createTemporaryObject(switchComponent, page, { y: 200, paramID: comp })
            const from = startFrom(gate, 0, control, s => s.checked)
            const markerFrom = startFrom(comp, 0, marker, s => s.checked)
            const toggled = control.toggled
            mouseClick(control, 27, 15)
            compare(control.toggled, !toggled, "toggled flips")
            verify(control.checked)
            // Messages reach the mixer in order: once a later one has come,
            // a 1 sent at the turn would have come too.
            marker.setValue(1)
            waitForSent(comp, markerFrom, [1])
            compare(sent(gate, from), [], "nothing sent on turning on")
            // The page confirms; then the user turns it off.
            control.setValue(1)
            waitForSent(gate, from, [1])
            mouseClick(control, 27, 15)
            compare(control.toggled, toggled)
            verify(!control.checked)
            waitForSent(gate, from, [1, 0])
        }

        function test_buttonOnAnOnParameterSendsZeroAtRelease() {
            const button = createTemporaryObject(buttonComponent, page)
            const from = startFrom(gate, 1, button, b => b.onValue)
            mousePress(button, 40, 23)
            verify(QKTestRig.turnKnob(gate, 0, 0))
            tryVerify(() => !button.onValue, 5000)
            verify(QKTestRig.turnKnob(gate, 0, 1))
            tryVerify(() => button.onValue, 5000)
            compare(sent(gate, from), [], "nothing at the press")
            mouseRelease(button, 40, 23)
            waitForSent(gate, from, [0])
        }

        function test_buttonIgnoresSpaceAndTakesReturnOnlyWithTabFocus() {
            const button = createTemporaryObject(buttonComponent, page)
            const from = startFrom(gate, 0, button, b => b.onValue)
            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            button.focusPolicy = Qt.StrongFocus
            keyClick(Qt.Key_Space)
            keyPress(Qt.Key_Return)
            verify(button.down, "pressed on key down")
            wait(200)
            compare(sent(gate, from), [], "nothing before the key is up")
            keyRelease(Qt.Key_Return)
            verify(!button.down)
            waitForSent(gate, from, [1])
        }
    }
}
