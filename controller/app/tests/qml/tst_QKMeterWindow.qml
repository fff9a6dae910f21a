import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/style"
import "qrc:/view/detail/qkmeter"

// The meter window on the display under a stand-in of the shell's wiring
// (a system close calls closeWindow with the quitting flag, `closed` clears
// the stored visible flag, `resized` stores the size): its states, its close
// paths, its proportions and the resize handle; a screenshot while a
// simulated mixer streams meters.
Item {
    id: shell

    width: 200
    height: 200

    property bool terminating: false
    property bool storedVisible: false
    property int frame: 0

    ParameterModelBridge { id: bridge }

    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: true
        onTriggered: bridge.sendActiveSense()
    }

    Connections {
        target: bridge
        function onUpdateQKMeter() {
            ++shell.frame
            if (meterWindow)
                meterWindow.updateMeter(shell.frame)
        }
    }

    property QKMeterWindow meterWindow

    Component {
        id: windowComponent

        QKMeterWindow {
            id: window

            parentX: 10
            parentButtom: 500
            x: 300
            y: 200
            width: QKApplication.qkMeterWindowWidth
            height: QKApplication.qkMeterWindowHeight
            onClosing: closeWindow(shell.terminating)
            onClosedChanged: shell.storedVisible = false
            onResizedChanged: {
                settingsWidth = width
                settingsHeight = height
            }
        }
    }

    TestCase {
        name: "QKMeterWindow"
        when: windowShown

        function init() {
            shell.terminating = false
            shell.meterWindow = createTemporaryObject(windowComponent, shell)
        }

        function open() {
            meterWindow.setState("QKMeter_ON", true)
            shell.storedVisible = true
            verify(waitForRendering(meterWindow.contentItem))
        }

        function test_theWindowsLook() {
            compare(meterWindow.title, "QK Meter")
            verify(meterWindow.flags & Qt.FramelessWindowHint)
            verify(meterWindow.flags & Qt.WindowSystemMenuHint)
            compare(meterWindow.transientParent, null)
            compare(meterWindow.minimumWidth, 102)
            compare(meterWindow.minimumHeight, 118)
        }

        function test_theStatesShowAndHideTheWindow() {
            compare(meterWindow.state, "QKMeter_First_OFF")
            verify(!meterWindow.visible)
            open()
            verify(meterWindow.visible)
            compare(meterWindow.disc.opacity, 1)
            compare(meterWindow.x, 300)
            compare(meterWindow.y, 200)
            const moved = meterWindow.moved
            meterWindow.closeWindow(false)
            compare(meterWindow.state, "QKMeter_OFF")
            verify(!meterWindow.visible)
            // Flying back to the tab is no move of the user's.
            compare(meterWindow.moved, moved)
            verify(meterWindow.settingsX !== meterWindow.parentX)
            compare(meterWindow.windowX, 300)
            compare(meterWindow.windowY, 200)
            // Open again where it was.
            meterWindow.setState("QKMeter_ON", false)
            verify(meterWindow.visible)
            compare(meterWindow.x, 300)
        }

        function test_closingKeepsTheVisibleFlagOnlyWhileQuitting_data() {
            return [
                { tag: "system menu", quitting: false, byCloseArea: false, state: "QKMeter_OFF", stored: false },
                { tag: "system menu while quitting", quitting: true, byCloseArea: false, state: "QKMeter_ON", stored: true },
                { tag: "close area", quitting: false, byCloseArea: true, state: "QKMeter_OFF", stored: false }
            ]
        }

        function test_closingKeepsTheVisibleFlagOnlyWhileQuitting(data) {
            open()
            shell.terminating = data.quitting
            const closed = meterWindow.closed
            if (data.byCloseArea) {
                const area = findChild(meterWindow.contentItem, "closeArea")
                mouseClick(area, area.width / 2, area.height / 2)
            } else {
                meterWindow.close()
            }
            compare(meterWindow.state, data.state)
            compare(shell.storedVisible, data.stored)
            compare(meterWindow.closed !== closed, !data.quitting)
        }

        function test_aMoveByTheSystemMenuOrKeysIsStored() {
            open()
            const moved = meterWindow.moved
            meterWindow.x = 420
            tryCompare(meterWindow, "settingsX", 420, 15000)
            verify(meterWindow.moved !== moved)
        }

        function test_aReleaseOutsideTheCloseAreaKeepsTheWindow() {
            open()
            const area = findChild(meterWindow.contentItem, "closeArea")
            mousePress(area, 10, 10)
            mouseMove(area, 10, 60)
            mouseRelease(area, 10, 60)
            compare(meterWindow.state, "QKMeter_ON")
        }

        function test_theHeightKeepsTheProportions_data() {
            return [
                { tag: "minimum", width: 102, height: 118 },
                { tag: "twice", width: 204, height: 236 },
                { tag: "rounded down", width: 150, height: 173 },
                { tag: "never below the minimum", width: 50, height: 118 }
            ]
        }

        function test_theHeightKeepsTheProportions(data) {
            compare(meterWindow.setHeight(data.width), data.height)
        }

        function test_theHandlesSizeBecomesTheStoredSize() {
            meterWindow.settingsWidth = 102
            meterWindow.settingsHeight = 118
            open()
            const resized = meterWindow.resized
            const handle = findChild(meterWindow.contentItem, "resizeHandle")
            mousePress(handle, 4, 4)
            mouseMove(handle, 4 + 51, 4)
            tryCompare(meterWindow, "width", 153, 15000)
            tryCompare(meterWindow, "height", 177, 15000)
            mouseRelease(handle, 4 + 51, 4)
            tryVerify(() => meterWindow.resized !== resized, 15000)
            compare(meterWindow.settingsWidth, 153)
            compare(meterWindow.settingsHeight, 177)
            wait(300)
            compare(meterWindow.width, 153)
            compare(meterWindow.height, 177)
            // The content grows with the window.
            compare(meterWindow.disc.mapToItem(null, meterWindow.disc.width, 0).x, (5 + 85) * 1.5)

            // Any other size goes back to the stored one.
            meterWindow.width = 300
            tryCompare(meterWindow, "width", 153, 15000)
        }

        function test_theSourceSwitchInvertsTheSource() {
            QKApplication.meterType = true
            meterWindow.initInputSwitch()
            open()
            const inputSwitch = meterWindow.inputSwitch
            mouseClick(inputSwitch, inputSwitch.width / 2, inputSwitch.height / 2)
            verify(!QKApplication.meterType)
            verify(!meterWindow.meterType)
            verify(!meterWindow.disc.meterType)
            compare(meterWindow.disc.accessors[0].paramID, VXMeterID.PARAM_HDMI_IN)
            QKApplication.meterType = true
        }

        function test_theWindowWhileMetersStream() {
            verify(QKTestRig.plug("QK10"))
            verify(QKTestRig.waitUntilReady())
            const db = Array(68).fill(-600)
            const levels = [-10, -30, -60, -600, -250, -120, -400, -5]
            for (let channel = 0; channel < 8; ++channel)
                db[4 + 2 * channel] = levels[channel]
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
            QKApplication.meterType = true
            meterWindow.initInputSwitch()
            meterWindow.settingsWidth = 204
            meterWindow.settingsHeight = 236
            meterWindow.width = 204
            meterWindow.height = 236
            open()
            tryVerify(() => meterWindow.disc.rippleCount >= 14, 15000)
            compare(meterWindow.inputSwitch.text, "USB")
            // Closed, it sends out none.
            meterWindow.closeWindow(false)
            const frame = shell.frame
            tryVerify(() => shell.frame > frame + 10, 15000)
            compare(meterWindow.disc.rippleCount, 0)
            open()
            tryVerify(() => meterWindow.disc.rippleCount >= 14, 15000)
            verify(waitForRendering(meterWindow.contentItem))
            verify(QKTestRig.saveScreenshot(meterWindow, "meter-window") !== "")
            QKTestRig.unplug()
        }
    }
}
