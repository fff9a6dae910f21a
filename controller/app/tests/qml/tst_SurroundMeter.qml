import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/style"
import "qrc:/view/detail/qkmeter"

// The meter tab over a simulated mixer that streams surround meters: its
// disc's seven accessors, the source switch, the open and closed tab and the
// shortcut's cycle; a screenshot of the open tab while the meters stream.
Item {
    id: page

    width: 960
    height: 540

    property int frame: 0
    property int aroundTop: 0
    property int windowRequests: 0

    // Made before the tab, as the shell makes it: the accessors bind
    // through it.
    ParameterModelBridge { id: bridge }

    Image { anchors.fill: parent; source: Style.current.bkgPathArray[1] }

    Component { id: collaborationStyle; Model0100Style {} }

    QKMeterMenu {
        id: menu

        onAroundTopQKMeterWindow: ++page.aroundTop
        onOpenQKMeterWindow: ++page.windowRequests
    }

    Connections {
        target: bridge
        function onUpdateQKMeter() {
            ++page.frame
            menu.updateMeter(page.frame)
        }
    }

    // The mixer sends meters only while it hears active sense.
    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: true
        onTriggered: bridge.sendActiveSense()
    }

    TestCase {
        name: "SurroundMeter"
        when: windowShown

        // Where a meter channel's value sits among the values the mixer
        // sends: PC in from 4, HDMI in from 20, two values (level, peak) a
        // channel.
        function meterIndex(id, channel) {
            return (id === VXMeterID.PARAM_PC_IN ? 4 : 20) + 2 * channel
        }

        // Every HDMI and PC channel at its own level: -1 dB times its place.
        function streamDistinctLevels() {
            const db = []
            for (let i = 0; i < 68; ++i)
                db.push(-10 * i)
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
        }

        function init() {
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
            Style.current.productID = ProductID.PID_QK20
            menu.meterWindowOpened = false
            if (menu.activeButton)
                mouseClick(menu, 5, 5)
            page.aroundTop = 0
            page.windowRequests = 0
        }

        function cleanup() {
            QKTestRig.unplug()
            Style.current = Style.backup
            Style.current.productID = ProductID.PID_QK10
        }

        function test_theDiscsAccessorsFollowTheSource() {
            streamDistinctLevels()
            QKApplication.meterType = false
            mouseClick(menu, 20, 20)
            verify(menu.activeButton)
            const disc = menu.view.disc
            compare(disc.accessors.length, 7)
            compare(disc.accessors.map(accessor => accessor.channelNo), [7, 1, 2, 0, 6, 4, 5])
            compare(menu.view.inputSwitch.text, "CONSOLE")
            verify(!findChild(menu.view.inputSwitch, "sourceName").truncated, "the whole name shows")
            for (const accessor of disc.accessors) {
                compare(accessor.paramID, VXMeterID.PARAM_HDMI_IN)
                const expected = -10 * meterIndex(VXMeterID.PARAM_HDMI_IN, accessor.channelNo)
                tryVerify(() => accessor.value() === expected, 15000, "channel " + accessor.channelNo)
            }
            tryVerify(() => disc.rippleCount > 0, 15000, "the streaming meters send out ripples")

            // Clicking the switch: all seven on the computer's playback at
            // once, the ripples gone with the old source.
            const inputSwitch = menu.view.inputSwitch
            mouseClick(inputSwitch, inputSwitch.width / 2, inputSwitch.height / 2)
            compare(disc.rippleCount, 0)
            verify(QKApplication.meterType)
            compare(inputSwitch.text, "PC")
            for (const accessor of disc.accessors) {
                compare(accessor.paramID, VXMeterID.PARAM_PC_IN)
                compare(accessor.value(), -10 * meterIndex(VXMeterID.PARAM_PC_IN, accessor.channelNo))
            }
        }

        function test_theDiscsLevelsAreItsChannelsOnTheCurve() {
            const db = Array(68).fill(-600)
            db[meterIndex(VXMeterID.PARAM_PC_IN, 2)] = -200
            db[meterIndex(VXMeterID.PARAM_PC_IN, 7)] = 0
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
            QKApplication.meterType = true
            mouseClick(menu, 20, 20)
            const disc = menu.view.disc
            tryVerify(() => disc.accessors[2].value() === -200, 15000)
            disc.updateMeter(10)
            const meter = findChild(disc, "rippleMeter")
            fuzzyCompare(meter.levels[0], 1, 1e-9)
            fuzzyCompare(meter.levels[2], 0.533195, 1e-6)
            fuzzyCompare(meter.levels[3], 0.000864834, 1e-6)
        }

        function test_theShortcutCyclesClosedHdmiUsb() {
            QKApplication.meterType = true
            const shown = []
            for (let i = 0; i < 4; ++i) {
                menu.displaySwitching()
                shown.push(menu.activeButton ? (QKApplication.meterType ? "USB" : "HDMI") : "closed")
                if (menu.activeButton)
                    compare(menu.view.disc.meterType, QKApplication.meterType)
            }
            compare(shown, ["HDMI", "USB", "closed", "HDMI"])
        }

        // Silent meters cost the window no frame; streaming ones are drawn.
        function test_theDiscIsPaintedOnlyWhileARippleShows() {
            verify(QKTestRig.setMeterValues(Array(68).fill(0), Array(68).fill(-600)))
            QKApplication.meterType = true
            mouseClick(menu, 20, 20)
            verify(menu.activeButton)
            const canvas = findChild(findChild(menu.view.disc, "rippleMeter"), "rippleCanvas")
            verify(canvas)
            let paints = 0
            const count = () => ++paints
            canvas.painted.connect(count)
            const frame = page.frame
            tryVerify(() => page.frame > frame + 30, 15000)
            compare(paints, 0, "silent")
            compare(menu.view.disc.rippleCount, 0, "silent channels send out no ripples")
            streamDistinctLevels()
            tryVerify(() => paints > 5, 15000, "streaming")
            canvas.painted.disconnect(count)
        }

        function test_aClosedTabsDiscSendsOutNoRipples() {
            streamDistinctLevels()
            verify(!menu.activeButton)
            const frame = page.frame
            tryVerify(() => page.frame > frame + 10, 15000)
            compare(menu.view.disc.rippleCount, 0)
        }

        function test_theShortcutClearsTheRipples() {
            streamDistinctLevels()
            menu.displaySwitching()
            tryVerify(() => menu.view.disc.rippleCount > 0, 15000)
            menu.displaySwitching()
            compare(menu.view.disc.rippleCount, 0)
            compare(menu.view.disc.meterType, true)
        }

        function test_whileTheWindowShowsTheTabOnlyRaisesIt() {
            QKApplication.meterType = true
            menu.meterWindowOpened = true
            compare(menu.width, 48)
            menu.displaySwitching()
            verify(!menu.activeButton)
            verify(QKApplication.meterType)
            mousePress(menu, 20, 20)
            mouseRelease(menu, 20, 20)
            verify(!menu.activeButton)
            compare(page.aroundTop, 1)
        }

        function test_theTabsPlaceAndSize() {
            compare(menu.x, 1)
            compare(menu.y, 488)
            compare(menu.width, 57)
            compare(menu.height, 48)
            mouseClick(menu, 20, 20)
            compare(menu.y, 442)
            compare(menu.width, 171)
            compare(menu.height, 94)
            // The pop-out button asks for the window.
            const popOut = menu.view.popOut
            mouseClick(popOut, popOut.width / 2, popOut.height / 2)
            compare(page.windowRequests, 1)
            // A release outside it does not.
            mousePress(popOut, 5, 5)
            mouseMove(popOut, 60, 60)
            mouseRelease(popOut, 60, 60)
            compare(page.windowRequests, 1)
        }

        function test_theOpenTabWhileMetersStream() {
            const db = Array(68).fill(-600)
            const levels = [-20, -60, -100, -200, -300, -80, -150, -10]
            for (let channel = 0; channel < 8; ++channel)
                db[meterIndex(VXMeterID.PARAM_PC_IN, channel)] = levels[channel]
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
            QKApplication.meterType = true
            mouseClick(menu, 20, 20)
            const disc = menu.view.disc
            tryVerify(() => disc.rippleCount >= 14, 15000, "two ripples a channel")
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "meter-tab") !== "")
            const shot = grabImage(page)
            // The loud SR channel's ripples show right of the disc's centre.
            const centre = disc.mapToItem(page, disc.width / 2, disc.height / 2)
            let lit = 0
            for (let dx = 10; dx < 40; ++dx) {
                if (!Qt.colorEqual(shot.pixel(centre.x + dx, centre.y), shot.pixel(centre.x - dx, centre.y)))
                    ++lit
            }
            verify(lit > 0, "ripples drawn on the disc")
        }

        function test_theCollaborationEditionsTab() {
            QKTestRig.unplug()
            verify(QKTestRig.plug("QK10 collaboration"))
            verify(QKTestRig.waitUntilReady())
            Style.current = createTemporaryObject(collaborationStyle, page)
            Style.current.productID = ProductID.PID_QK10
            compare(findChild(menu, "closedTab").source, "qrc:/images/collab_svg/meter/tab_meter.svg")
            const db = Array(68).fill(-600)
            for (let channel = 0; channel < 8; ++channel)
                db[meterIndex(VXMeterID.PARAM_PC_IN, channel)] = -40 * channel
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
            QKApplication.meterType = true
            mouseClick(menu, 20, 20)
            compare(menu.view.source, "qrc:/images/collab_svg/meter/tab_meter_L.svg")
            compare(menu.view.disc.source, "qrc:/images/collab_svg/meter/meter_back.svg")
            compare(menu.view.inputSwitch.text, "USB")
            tryVerify(() => menu.view.disc.rippleCount >= 14, 15000)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "meter-tab-collaboration") !== "")
        }
    }
}
