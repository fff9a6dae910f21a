import QtQuick
import QtTest
import qktest 1.0
import vxframework 1.0

// The stream output mixer page inside the real shell (qrc:/main.qml): the
// stream monitor switched off when the user quits, and the page as each
// model shows it with its meters streaming, saved as
// stream_output_mixer_<model>.png among the screenshots.
Item {
    id: root

    width: 100
    height: 100

    ShellTestCase {
        id: testCase
        name: "StreamOutputMixerShell"

        readonly property int monitor: VXParamID.PARAM_STREAMING_MONITOR

        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) === value)
                return
            verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
        }

        function showPage() {
            shell.store.streamOutputMixerGuide = true
            shell.selectPage(5)
            const page = shell.streamOutputMixerView
            tryVerify(() => page.visible, 5000)
            return page
        }

        // Nothing left that the close would ask about first.
        function connectQuiet(mixer) {
            connect(mixer)
            shell.shellSettings.store.notNextPcMute = false
            for (const id of [VXParamID.PARAM_DIRTY_FLAG_MIC, VXParamID.PARAM_DIRTY_FLAG_MIC_FX,
                              VXParamID.PARAM_DIRTY_FLAG_GAME_FX, VXParamID.PARAM_DIRTY_FLAG_MONITOR,
                              VXParamID.PARAM_DIRTY_FLAG_STREAMING, VXParamID.PARAM_TO_PC_MUTE_VOICE,
                              VXParamID.PARAM_TO_PC_MUTE_STREAMING])
                setOnMixer(id, 0)
            tryVerify(() => !shell.anyPageDirty() && !shell.isPcOutputMuted(), 5000)
        }

        function test_quittingSwitchesTheMonitorOffFirst_data() {
            return [{ tag: "QK10", mixer: "QK10" }, { tag: "QK20", mixer: "QK20" }]
        }

        function test_quittingSwitchesTheMonitorOffFirst(data) {
            connectQuiet(data.mixer)
            const page = showPage()
            setOnMixer(monitor, 1)
            const button = findChild(page.outputFrame, "monitorButton")
            tryCompare(button, "onValue", true, 5000)
            let onAtClose = null
            shell.closing.connect(close => {
                if (close.accepted)
                    onAtClose = button.onValue
            })
            const from = QKTestRig.received().length
            shell.close()
            tryVerify(() => !shell.visible, 5000, "closed")
            compare(onAtClose, false, "off before the window goes")
            tryVerify(() => QKTestRig.parameter(monitor, 0) === 0, 5000, "off at the mixer")
            compare(QKTestRig.received().slice(from)
                        .filter(r => r.kind === QKTestRig.SetParameter && r.id === monitor)
                        .map(r => r.value), [0])
        }

        function test_thePageWithItsMetersStreaming_data() {
            return [
                { tag: "QK10", mixer: "QK10", shot: "stream_output_mixer_qk10" },
                { tag: "QK20", mixer: "QK20", shot: "stream_output_mixer_qk20" },
                { tag: "collaboration QK10", mixer: "QK10 collaboration",
                  shot: "stream_output_mixer_qk10_collaboration" }
            ]
        }

        function test_thePageWithItsMetersStreaming(data) {
            connect(data.mixer)
            setOnMixer(VXParamID.PARAM_STREAMING_GAME_MUTE, 1)
            setOnMixer(VXParamID.PARAM_STREAMING_VOICE_FX, 1)
            setOnMixer(VXParamID.PARAM_STREAMING_MONITOR, 1)
            setOnMixer(VXParamID.PARAM_MONITOR_SELECT, 1)
            const page = showPage()
            const db = Array(68).fill(-600)
            const channelDb = [-40, -60, -120, -150, -90, -100, -30, -50]
            for (let channel = 0; channel < channelDb.length; ++channel)
                db[52 + 2 * channel] = channelDb[channel]
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
            const meters = []
            for (const row of [page.micRow, page.voiceRow, page.gameRow])
                meters.push(findChild(row, "meterL"), findChild(row, "meterR"))
            meters.push(findChild(page.outputFrame, "outputMeterL"), findChild(page.outputFrame, "outputMeterR"))
            // The shell's meter redraw moves them.
            tryVerify(() => meters.every(meter => meter.position > 0), 15000, "streaming")
            waitForRendering(shell.contentItem)
            wait(600)
            verify(QKTestRig.saveScreenshot(shell, data.shot) !== "")
        }
    }
}
