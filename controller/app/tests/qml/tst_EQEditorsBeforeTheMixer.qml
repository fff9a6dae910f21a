import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view"

// The EQ editors as the running application has them: made and opened while
// no mixer is connected, bound when it connects. Their gain faders must show
// the band's gain and step from it, on every model.
Item {
    id: page
    width: 960
    height: 540

    ParameterModelBridge { id: bridge }

    Component {
        id: micComponent
        MicEqSettingView { source: "qrc:/images/back.svg"; title: "MIC EQ" }
    }
    Component {
        id: monitorComponent
        HpMonitorEqSettingView { source: "qrc:/images/back.svg"; title: "HEADPHONE MONITOR EQ" }
    }
    Component {
        id: gameComponent
        PresetEqSettingView { source: "qrc:/images/back.svg"; title: "GAME EQ" }
    }

    TestCase {
        id: test
        name: "EQEditorsBeforeTheMixer"
        when: windowShown

        function cleanup() {
            mouseMove(page, 950, 530)
            if (QKTestRig.parameter(VXParamID.PARAM_MIC_EQ_ONF, 0) !== undefined)
                verify(QKTestRig.unplug())
        }

        function sets(id) {
            return QKTestRig.received().filter(request => request.kind === QKTestRig.SetParameter
                                                          && request.id === id)
                                       .map(request => request.value)
        }

        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) !== value)
                verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
        }

        // The editor opened with no mixer, then the mixer connected with
        // band 2 on at raw gain 140 (-4.0 dB).
        function boundLate(data) {
            const editor = createTemporaryObject(data.component, page)
            verify(editor)
            editor.initialize()
            editor.open()
            tryCompare(editor, "opened", true, 5000)
            const strip = findChild(editor.contentItem, "strip2")
            const fader = findChild(strip, "gainSlider")
            verify(fader)
            verify(QKTestRig.plug(data.model))
            verify(QKTestRig.waitUntilReady())
            setOnMixer(data.onf, 1)
            setOnMixer(data.gain, 140)
            tryCompare(fader, "value", 140, 5000)
            tryCompare(strip, "bandOn", true, 5000)
            return { editor: editor, strip: strip, fader: fader }
        }

        function editors_data() {
            const editors = [
                { name: "mic", component: micComponent, onf: VXParamID.PARAM_MIC_EQ_V2_2_ONF,
                  gain: VXParamID.PARAM_MIC_EQ_V2_2_G },
                { name: "monitor", component: monitorComponent, onf: VXParamID.PARAM_MONITOR_EQ_V2_2_ONF,
                  gain: VXParamID.PARAM_MONITOR_EQ_V2_2_G },
                { name: "game", component: gameComponent, onf: VXParamID.PARAM_GAME_EQ_V2_2_ONF,
                  gain: VXParamID.PARAM_GAME_EQ_V2_2_G },
            ]
            const rows = []
            for (const model of ["QK10", "QK20", "QK10 collaboration"])
                for (const editor of editors)
                    rows.push({ tag: model + ", " + editor.name, model: model, component: editor.component,
                                onf: editor.onf, gain: editor.gain })
            return rows
        }

        function test_theGainFaderShowsTheBandsGain_data() {
            return editors_data()
        }

        function test_theGainFaderShowsTheBandsGain(data) {
            const bound = boundLate(data)
            const fader = bound.fader
            verify(!fader.offline)
            compare([fader.minimum, fader.maximum], [0, 360])
            compare(findChild(fader, "valueField").text, "-4.0dB")
            // 88 pixels over 360 steps, the value growing upwards.
            compare(findChild(fader, "handle").y, 88 - 140 * 88 / 360)
        }

        function test_aWheelNotchAndADragStepFromTheBandsGain_data() {
            const rows = []
            for (const row of editors_data()) {
                rows.push(Object.assign({}, row, { tag: row.tag + ", wheel up", wheel: 120, value: 141 }))
                rows.push(Object.assign({}, row, { tag: row.tag + ", wheel down", wheel: -120, value: 139 }))
                // From y 53.78 up to 43.78: floor((88 - 43.78) / (88 / 360)) is 180.
                rows.push(Object.assign({}, row, { tag: row.tag + ", dragged up", drag: -10, value: 180 }))
            }
            return rows
        }

        function test_aWheelNotchAndADragStepFromTheBandsGain(data) {
            const bound = boundLate(data)
            const handle = findChild(bound.fader, "handle")
            const before = sets(data.gain).length
            if (data.drag !== undefined) {
                mouseDrag(handle, handle.width / 2, handle.height / 2, 0, data.drag)
            } else {
                mouseMove(handle, handle.width / 2, handle.height / 2)
                mouseWheel(handle, handle.width / 2, handle.height / 2, 0, data.wheel)
            }
            tryVerify(() => QKTestRig.parameter(data.gain, 0) === data.value, 5000,
                      "the mixer holds " + QKTestRig.parameter(data.gain, 0))
            const written = sets(data.gain).slice(before)
            verify(written.every(value => value >= 139 && value <= data.value), "steps from the band's gain: " + written)
            compare(written[written.length - 1], data.value)
            tryCompare(bound.fader, "value", data.value, 5000)
        }

        // Each typed value replaces the one before: the second click selects
        // the whole field again.
        function test_aSecondTypedValueReachesTheMixerAsTyped_data() {
            return [
                { tag: "QK10, mic", model: "QK10", component: micComponent, onf: VXParamID.PARAM_MIC_EQ_V2_2_ONF,
                  gain: VXParamID.PARAM_MIC_EQ_V2_2_G },
                { tag: "QK20, game", model: "QK20", component: gameComponent, onf: VXParamID.PARAM_GAME_EQ_V2_2_ONF,
                  gain: VXParamID.PARAM_GAME_EQ_V2_2_G },
            ]
        }

        function test_aSecondTypedValueReachesTheMixerAsTyped(data) {
            const bound = boundLate(data)
            const field = findChild(bound.fader, "valueField")
            const before = sets(data.gain).length
            for (const typed of [{ text: "-6", value: 120 }, { text: "3", value: 210 }, { text: "-12.5", value: 55 }]) {
                mouseClick(field)
                verify(field.activeFocus)
                compare(field.selectedText, field.text, "the whole text is selected")
                for (const character of typed.text)
                    keyClick(character)
                keyClick(Qt.Key_Return)
                verify(!field.activeFocus, "Return leaves editing")
                tryVerify(() => QKTestRig.parameter(data.gain, 0) === typed.value, 5000,
                          typed.text + ": the mixer holds " + QKTestRig.parameter(data.gain, 0))
            }
            compare(sets(data.gain).slice(before), [120, 210, 55])
        }
    }
}
