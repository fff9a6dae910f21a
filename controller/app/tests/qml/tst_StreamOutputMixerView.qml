import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view"
import "qrc:/view/common"
import "qrc:/view/common/style"

// The stream output mixer page on the display over a simulated QK10 and
// QK20 in their styles: each model's layout, the USB output behind the
// rights notice, the HDMI output, RESET's category, the monitor's icons by
// the monitor selection, the meters' channels, and every row's controls,
// judged by what the mixer received.
Item {
    id: root
    width: 960
    height: 540

    readonly property int usbOut: VXParamID.PARAM_STREAMING_USB_OUT_ONF
    readonly property int hdmiOut: VXParamID.PARAM_STREAMING_HDMI_OUT_ONF
    readonly property int monitor: VXParamID.PARAM_STREAMING_MONITOR
    readonly property int monitorSelect: VXParamID.PARAM_MONITOR_SELECT
    readonly property int dirtyStreaming: VXParamID.PARAM_DIRTY_FLAG_STREAMING

    Model0000Style { id: qk10 }
    Model0001Style { id: qk20 }

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    ParameterModelBridge { id: bridge }

    // The mixer sends meters only while it hears active sense.
    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: true
        onTriggered: bridge.sendActiveSense()
    }

    Component {
        id: viewComponent
        StreamOutputMixerView {}
    }

    Component {
        id: probeComponent
        GmMeter {}
    }

    TestCase {
        name: "StreamOutputMixerView"
        when: windowShown

        property var view
        property string plugged: ""

        function cleanupTestCase() {
            QKTestRig.unplug()
            Style.current = Style.backup
        }

        // The mixer of the model plugged, kept from the test before when it
        // is the same.
        function use(model) {
            if (plugged === model)
                return
            QKTestRig.unplug()
            plugged = ""
            verify(QKTestRig.plug(model))
            verify(QKTestRig.waitUntilReady())
            plugged = model
        }

        // The page made new over that mixer in the model's style.
        function open(model) {
            use(model)
            Style.current = model === "QK20" ? qk20 : qk10
            view = createTemporaryObject(viewComponent, root)
            verify(view)
            waitForRendering(view)
        }

        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) === value)
                return
            verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
        }

        function writes(id, from) {
            return QKTestRig.received().filter(r => r.kind === QKTestRig.SetParameter && r.id === id)
                                       .slice(from).map(r => r.value)
        }

        function discards(from) {
            return QKTestRig.received().filter(r => r.kind === QKTestRig.DiscardConfig)
                                       .slice(from).map(r => r.number)
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found, name)
            return found
        }

        function position(item) {
            return Qt.point(item.x, item.y)
        }

        function openedPopup(name) {
            const popup = child(view, name)
            tryVerify(() => popup.opened, 5000, name + " open")
            return popup
        }

        function test_theLayoutByModel_data() {
            return [
                { tag: "QK10", model: "QK10", rowsY: [93, 181, 269], meterY: [[11, 27], [11, 27], [11, 27]],
                  output: [375, 139], switches: true, monitor: Qt.point(308, 13), outputMeterY: [93, 109],
                  inputFrame: false, labels: [Qt.point(168, 65), Qt.point(168, 347)] },
                { tag: "QK20", model: "QK20", rowsY: [124, 198, 279], meterY: [[12, 26], [10, 26], [9, 25]],
                  output: [377, 129], switches: false, monitor: Qt.point(105, 67), outputMeterY: [79, 95],
                  inputFrame: true, labels: [Qt.point(178, 79), Qt.point(178, 388)] }
            ]
        }

        function test_theLayoutByModel(data) {
            open(data.model)
            compare(view.name, "STREAMING OUTPUT MIXER")
            compare(view.markParamID, dirtyStreaming)
            const rows = [view.micRow, view.voiceRow, view.gameRow]
            compare(rows.map(row => row.title), ["MIC", "VOICE", "GAME"])
            compare(rows.map(row => position(row)), data.rowsY.map(y => Qt.point(160, y)))
            compare(rows.map(row => [row.lmeterY, row.rmeterY]), data.meterY)
            compare(rows.map(row => child(row, "fx").visible), [false, true, true], "the microphone has no FX")
            compare(rows.map(row => child(row, "link").visible), Array(3).fill(data.model === "QK20"))
            // The tips come translated from the page's own texts.
            compare(rows.map(row => [row.toolTipText, row.lkbuttonTipText].map(tip => tip.split(" ")[0])),
                    [["Adjusts", "If"], ["Configures", "If"], ["Configures", "If"]])
            compare([view.voiceRow.lbuttonTipText, view.gameRow.lbuttonTipText].map(tip => tip.split(" ")[0]),
                    ["Applies", "Applies"])
            compare(child(view.outputFrame, "usbLabel").toolTipText, "Turns streaming to USB ON or OFF.")
            compare(child(view.outputFrame, "hdmiLabel").toolTipText, "Turns streaming to HDMI ON or OFF.")
            compare(child(view, "inputFrame").visible, data.inputFrame)
            compare([position(child(view, "inputLabel")), position(child(view, "outputLabel"))], data.labels)

            const frame = view.outputFrame
            compare([frame.x, frame.y, frame.width, frame.height], [160, data.output[0], 648, data.output[1]])
            for (const name of ["usbSwitch", "hdmiSwitch", "usbLabel", "hdmiLabel"])
                compare(child(frame, name).visible, data.switches, name)
            const button = child(frame, "monitorButton")
            compare(position(button), data.monitor)
            compare([button.width, button.text, button.leftPadding], [144, "MONITOR", 20])
            compare(button.toolTipText, "Outputs audio that is to be streamed to speakers or headphones. "
                    + "Use the button on the unit to select the output device to which the audio is sent.")
            const meters = [child(frame, "outputMeterL"), child(frame, "outputMeterR")]
            compare(meters.map(meter => [meter.mX, meter.mY, meter.mWidth, meter.channelNo, meter.fxOn]),
                    data.outputMeterY.map((y, i) => [334, y, 296, 6 + i, true]))
            const separator = child(frame, "separator")
            compare([separator.x, separator.y, separator.width, separator.height], [308, 69, 340, 1])
        }

        // Where the QK10 has its output switches, a click on the QK20's page
        // changes nothing.
        function test_theQK20HasNoOutputSwitches() {
            open("QK20")
            const from = [writes(usbOut, 0).length, writes(hdmiOut, 0).length]
            for (const y of [20, 66])
                mouseClick(view.outputFrame, 167 + 27, y + 15)
            wait(300)
            compare([writes(usbOut, from[0]), writes(hdmiOut, from[1])], [[], []])
            verify(!child(view, "copyrightPopup").visible)
        }

        function test_theUsbOutputAsksFirst_data() {
            return [
                { tag: "notice suppressed", suppressed: true, written: [1] },
                { tag: "notice, OK", suppressed: false, answer: 2, written: [1] },
                { tag: "notice, CANCEL", suppressed: false, answer: 1, written: [] }
            ]
        }

        function test_theUsbOutputAsksFirst(data) {
            open("QK10")
            setOnMixer(usbOut, 0)
            const usbSwitch = child(view.outputFrame, "usbSwitch")
            tryCompare(usbSwitch, "checked", false, 5000)
            view.notNextCopyrightChangeState(data.suppressed)
            const from = writes(usbOut, 0).length
            mouseClick(usbSwitch)
            const popup = child(view, "copyrightPopup")
            if (data.suppressed) {
                verify(!popup.visible)
            } else {
                openedPopup("copyrightPopup")
                verify(!usbSwitch.checked, "off while the notice asks")
                compare(writes(usbOut, from), [], "nothing sent while the notice asks")
                mouseClick(popup.buttonAt(data.answer))
                tryVerify(() => !popup.visible, 5000)
            }
            if (data.written.length > 0) {
                tryVerify(() => QKTestRig.parameter(usbOut, 0) === 1, 5000, "on at the mixer")
                tryCompare(usbSwitch, "checked", true, 5000)
            } else {
                wait(300)
                verify(!usbSwitch.checked)
            }
            compare(writes(usbOut, from), data.written)
        }

        function test_theOutputsSwitchOffAtOnce_data() {
            return [
                { tag: "USB", name: "usbSwitch", id: usbOut },
                { tag: "HDMI", name: "hdmiSwitch", id: hdmiOut }
            ]
        }

        function test_theOutputsSwitchOffAtOnce(data) {
            open("QK10")
            view.notNextCopyrightChangeState(false)
            setOnMixer(data.id, 1)
            const outputSwitch = child(view.outputFrame, data.name)
            tryCompare(outputSwitch, "checked", true, 5000)
            const from = writes(data.id, 0).length
            mouseClick(outputSwitch)
            tryVerify(() => QKTestRig.parameter(data.id, 0) === 0, 5000, "off at the mixer")
            compare(writes(data.id, from), [0])
            verify(!child(view, "copyrightPopup").visible, "turning off asks nothing")
            if (data.id === hdmiOut) {
                mouseClick(outputSwitch)
                tryVerify(() => QKTestRig.parameter(data.id, 0) === 1, 5000, "HDMI on without a question")
                compare(writes(data.id, from), [0, 1])
                verify(!child(view, "copyrightPopup").visible)
            }
        }

        // The flag is read when the RESET is confirmed: stored meanwhile on
        // the mixer, nothing of the area is left to discard.
        function test_resetDiscardsTheStreamingArea_data() {
            return [
                { tag: "flag set", clearedWhileAsking: false, sent: [16] },
                { tag: "flag cleared while asking", clearedWhileAsking: true, sent: [0] }
            ]
        }

        function test_resetDiscardsTheStreamingArea(data) {
            open("QK10")
            setOnMixer(dirtyStreaming, 1)
            const resetButton = child(view, "resetButton")
            tryVerify(() => resetButton.visible, 5000, "RESET shown with the changed mark")
            child(view, "resetPopup").notNext = false
            const from = discards(0).length
            mouseClick(resetButton)
            const popup = openedPopup("resetPopup")
            if (data.clearedWhileAsking) {
                setOnMixer(dirtyStreaming, 0)
                tryVerify(() => !child(view, "changedMark").visible, 5000)
            }
            mouseClick(popup.buttonAt(2))
            tryVerify(() => discards(from).length > 0, 5000)
            wait(200)
            compare(discards(from), data.sent)
            tryVerify(() => QKTestRig.parameter(dirtyStreaming, 0) === 0, 5000)
        }

        function test_theMonitorIconsFollowTheSelection_data() {
            return [
                { tag: "QK10 speakers", model: "QK10", selection: 1, icon: "spk" },
                { tag: "QK10 headphones", model: "QK10", selection: 0, icon: "hp" },
                { tag: "QK20 speakers", model: "QK20", selection: 1, icon: "spk" },
                { tag: "QK20 headphones", model: "QK20", selection: 0, icon: "hp" }
            ]
        }

        function test_theMonitorIconsFollowTheSelection(data) {
            const icons = name => ["qrc:/images/btn_" + name + "_on.svg", "qrc:/images/btn_" + name + "_off.svg"]
            const shown = button => [String(button.sourceOn), String(button.sourceOff)]
            // Bound with the selection already made.
            use(data.model)
            setOnMixer(monitorSelect, data.selection)
            open(data.model)
            const button = child(view.outputFrame, "monitorButton")
            verify(button.visibleImage)
            tryCompare(button, "sourceOn", icons(data.icon)[0], 5000)
            compare(shown(button), icons(data.icon))
            // Changed on the mixer, and back.
            const other = data.selection === 0 ? 1 : 0
            setOnMixer(monitorSelect, other)
            tryVerify(() => String(button.sourceOn) !== icons(data.icon)[0], 5000)
            compare(shown(button), icons(data.icon === "spk" ? "hp" : "spk"))
            setOnMixer(monitorSelect, data.selection)
            tryCompare(button, "sourceOn", icons(data.icon)[0], 5000)
        }

        function test_theControlsWriteTheirParameters_data() {
            const table = []
            const rows = [
                { row: "micRow", link: VXParamID.PARAM_STREAMING_MIC_LINK, mute: VXParamID.PARAM_STREAMING_MIC_MUTE,
                  level: VXParamID.PARAM_STREAMING_MIC_LEVEL },
                { row: "voiceRow", link: VXParamID.PARAM_STREAMING_VOICE_LINK,
                  fx: VXParamID.PARAM_STREAMING_VOICE_FX, mute: VXParamID.PARAM_STREAMING_VOICE_MUTE,
                  level: VXParamID.PARAM_STREAMING_VOICE_LEVEL },
                { row: "gameRow", link: VXParamID.PARAM_STREAMING_GAME_LINK, fx: VXParamID.PARAM_STREAMING_GAME_FX,
                  mute: VXParamID.PARAM_STREAMING_GAME_MUTE, level: VXParamID.PARAM_STREAMING_GAME_LEVEL }
            ]
            for (const model of ["QK10", "QK20"]) {
                for (const row of rows) {
                    for (const control of ["link", "fx", "mute", "slider"]) {
                        if (control === "fx" && row.fx === undefined)
                            continue
                        if (control === "link" && model === "QK10")
                            continue
                        table.push({ tag: model + " " + row.row + " " + control, model: model, row: row.row,
                                     control: control, id: row[control === "slider" ? "level" : control],
                                     link: row.link })
                    }
                }
            }
            table.push({ tag: "QK10 monitor", model: "QK10", control: "monitorButton", id: monitor })
            table.push({ tag: "QK20 monitor", model: "QK20", control: "monitorButton", id: monitor })
            return table
        }

        function test_theControlsWriteTheirParameters(data) {
            use(data.model)
            if (data.link !== undefined)
                setOnMixer(data.link, 0)
            const isSlider = data.control === "slider"
            setOnMixer(data.id, isSlider ? 10 : 0)
            open(data.model)
            const parent = data.row !== undefined ? child(view, data.row) : view.outputFrame
            const control = child(parent, data.control)
            verify(control.visible)
            const from = writes(data.id, 0).length
            if (isSlider) {
                tryCompare(control, "value", 10, 5000)
                // A click near the track's end jumps the level up.
                mouseClick(parent, control.sliderX + 280, control.sliderY + 12)
                tryVerify(() => writes(data.id, from).length > 0, 5000)
                tryVerify(() => QKTestRig.parameter(data.id, 0) > 50, 5000, "raised at the mixer")
            } else {
                tryCompare(control, "onValue", false, 5000)
                mouseClick(control)
                tryVerify(() => QKTestRig.parameter(data.id, 0) === 1, 5000, "on at the mixer")
                compare(writes(data.id, from), [1])
                mouseClick(control)
                tryVerify(() => QKTestRig.parameter(data.id, 0) === 0, 5000, "off at the mixer")
                compare(writes(data.id, from), [1, 0])
            }
        }

        function test_theMetersShowTheirChannels_data() {
            return [{ tag: "QK10", model: "QK10" }, { tag: "QK20", model: "QK20" }]
        }

        // Each of the stream mix's eight channels its own level, so a meter
        // on the wrong channel shows the wrong bar.
        function test_theMetersShowTheirChannels(data) {
            open(data.model)
            for (const id of [VXParamID.PARAM_STREAMING_MIC_MUTE, VXParamID.PARAM_STREAMING_VOICE_MUTE,
                              VXParamID.PARAM_STREAMING_GAME_MUTE])
                setOnMixer(id, 0)
            const channelDb = [-20, -60, -100, -140, -180, -220, -260, -300]
            const db = Array(68).fill(-600)
            for (let channel = 0; channel < channelDb.length; ++channel)
                db[52 + 2 * channel] = channelDb[channel]
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
            const meters = []
            for (const row of [view.micRow, view.voiceRow, view.gameRow])
                meters.push(child(row, "meterL"), child(row, "meterR"))
            meters.push(child(view.outputFrame, "outputMeterL"), child(view.outputFrame, "outputMeterR"))
            const expected = channelDb.map((value, i) => Math.trunc(meters[i].meterPosition(value, 296)))
            tryVerify(() => {
                view.updateMeter()
                return meters.every((meter, i) => meter.position === expected[i])
            }, 15000, "each meter its channel")
            verify(expected[0] > expected[7], "the channels are told apart")
        }

        // Off screen the page leaves its bars on the tick; shown again, they
        // take the mixer's levels at once.
        function test_aPageOffScreenBringsItsBarsUpToDateWhenShown() {
            open("QK20")
            setOnMixer(VXParamID.PARAM_STREAMING_MIC_MUTE, 0)
            const db = Array(68).fill(-600)
            db[52] = -20
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
            const meter = child(view.micRow, "meterL")
            tryVerify(() => { view.updateMeter(); return meter.position > 100 }, 15000)
            view.visible = false
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), Array(68).fill(-600)))
            // A bar of the same channel on screen sees the silence arrive.
            const probe = createTemporaryObject(probeComponent, root,
                                                { paramID: meter.paramID, channelNo: meter.channelNo })
            tryVerify(() => { probe.updateValue(); return probe.position < 5 }, 15000)
            const held = meter.position
            view.updateMeter()
            compare(meter.position, held, "off screen")
            view.visible = true
            compare(meter.position, probe.position, "shown")
        }
    }
}
