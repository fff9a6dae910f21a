import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view/common"

// The value controls on the display over a simulated QK20: pointer, wheel
// and keys on the shown window, and what the mixer received.
Item {
    id: page
    width: 960
    height: 540

    Component { id: bridgeComponent; ParameterModelBridge {} }
    Component {
        id: controlsComponent
        Item {
            property alias level: level
            property alias frequencySlider: frequencySlider
            property alias frequencyCell: frequencyCell
            property alias qCell: qCell
            property alias select: select
            property alias fader: fader
            property alias ownRange: ownRange
            property alias unbound: unbound
            anchors.fill: parent
            GmEditedSlider {
                id: level
                paramID: VXParamID.PARAM_MIC_GATE_LEVEL
                channelNo: 0
                sliderX: 100
                sliderY: 60
                textType: true
                lineOn: true
            }
            GmEditedSlider {
                id: frequencySlider
                paramID: VXParamID.PARAM_MIC_EQ_MD_FREQ
                channelNo: 0
                sliderX: 100
                sliderY: 160
                unitString: "Hz"
            }
            GmEditedMiniSlider {
                id: frequencyCell
                x: 100
                y: 260
                paramID: VXParamID.PARAM_MIC_EQ_MD_FREQ
                channelNo: 0
                unitName: "Hz"
            }
            GmEditedMiniSlider {
                id: qCell
                x: 200
                y: 260
                paramID: VXParamID.PARAM_MIC_EQ_MD_QUAL
                channelNo: 0
                sliderType: true
            }
            GmEditedSlider {
                id: fader
                paramID: VXParamID.PARAM_MIC_COMP_LEVEL
                channelNo: 0
                verticalType: true
                highlightKnob: true
                sliderX: 600
                sliderY: 60
                sliderHeight: 200
                textType: true
            }
            GmEditedSlider {
                id: ownRange
                paramID: VXParamID.PARAM_MIC_EQ_MD_GAIN
                channelNo: 0
                sliderX: 100
                sliderY: 210
                specifiedScale: true
                minimumValue: 0
                maxmumValue: 36
            }
            GmEditedSlider {
                id: unbound
                sliderX: 100
                sliderY: 440
                minimumValue: 0
                maxmumValue: 40
            }
            GmSelectSlider {
                id: select
                x: 100
                y: 360
                paramID: VXParamID.PARAM_SE_LEVEL
                channelNo: 0
            }
        }
    }

    TestCase {
        id: test
        name: "ValueControls"
        when: windowShown

        readonly property int gate: VXParamID.PARAM_MIC_GATE_LEVEL
        readonly property int frequency: VXParamID.PARAM_MIC_EQ_MD_FREQ
        readonly property int quality: VXParamID.PARAM_MIC_EQ_MD_QUAL
        readonly property int seLevel: VXParamID.PARAM_SE_LEVEL
        property var bridge
        property var controls

        function initTestCase() {
            // Kept for the whole case: the controls bind once.
            bridge = bridgeComponent.createObject(test)
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
            controls = controlsComponent.createObject(page)
            verify(controls)
            waitForRendering(page)
        }

        function cleanupTestCase() {
            controls.destroy()
            QKTestRig.unplug()
            bridge.destroy()
        }

        function cleanup() {
            page.forceActiveFocus()
            mouseMove(page, 900, 500)
        }

        // The mixer's knob turned, and the control showing it. A knob turned
        // to the value it holds is left alone: its report would still travel
        // and could cross the edit the test makes next.
        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) === value)
                return
            verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
        }

        function named(item, name) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === name)
                    found.push(child)
                found = found.concat(named(child, name))
            }
            return found
        }

        function sets(id) {
            return QKTestRig.received().filter(request => request.kind === QKTestRig.SetParameter
                                                          && request.id === id)
                                       .map(request => request.value)
        }

        function setsSince(id, before) {
            return sets(id).slice(before)
        }

        function test_aDraggedHandleSendsTheStepItReaches_data() {
            return [
                { tag: "to x 104, nudged to 105", to: 104, handleX: 105, value: 51 },
                { tag: "to x 0", to: 0, handleX: 0, value: 0 },
                { tag: "beyond the end", to: 260, handleX: 205, value: 100 },
            ]
        }

        function test_aDraggedHandleSendsTheStepItReaches(data) {
            const level = controls.level
            setOnMixer(gate, data.to === 0 ? 30 : 0)
            tryCompare(level, "value", data.to === 0 ? 30 : 0, 5000)
            compare(level.scaleCount, 2.05)
            const handle = findChild(level, "handle")
            const start = handle.x
            // The pointer grips the handle at its centre and moves by the
            // handle's distance from the target.
            mousePress(page, level.sliderX + start + 12, level.sliderY + 12)
            verify(level.changingValue)
            mouseMove(page, level.sliderX + data.to + 12, level.sliderY + 12, -1, Qt.LeftButton)
            fuzzyCompare(handle.x, data.handleX, 1e-9)
            tryVerify(() => QKTestRig.parameter(gate, 0) === data.value, 5000)
            mouseRelease(page, level.sliderX + data.to + 12, level.sliderY + 12)
            verify(!level.changingValue)
            tryCompare(level, "value", data.value, 5000)
        }

        function test_theControlModifierResetsWithoutDragging_data() {
            return [
                { tag: "press on the handle", onHandle: true },
                { tag: "click on the track", onHandle: false },
            ]
        }

        function test_theControlModifierResetsWithoutDragging(data) {
            const level = controls.level
            setOnMixer(gate, 20)
            tryCompare(level, "value", 20, 5000)
            const before = sets(gate).length
            const x = level.sliderX + (data.onHandle ? 20 * 2.05 + 12 : 180)
            // Only the handle is dragged; the track is clicked.
            const moved = data.onHandle ? 40 : 0
            mousePress(page, x, level.sliderY + 12, Qt.LeftButton, Qt.ControlModifier)
            mouseMove(page, x + moved / 2, level.sliderY + 12, -1, Qt.LeftButton, Qt.ControlModifier)
            mouseMove(page, x + moved, level.sliderY + 12, -1, Qt.LeftButton, Qt.ControlModifier)
            mouseRelease(page, x + moved, level.sliderY + 12, Qt.LeftButton, Qt.ControlModifier)
            tryVerify(() => QKTestRig.parameter(gate, 0) === 50, 5000)
            wait(200)
            compare(setsSince(gate, before), [50], "the default and nothing a drag would send")
            verify(!level.dragging)
            verify(level.changingValue, "held until the pointer leaves")
            mouseMove(page, 900, 500)
            tryVerify(() => !level.changingValue, 5000)
        }

        function test_theShiftedControlModifierIsNoReset() {
            const level = controls.level
            setOnMixer(gate, 20)
            tryCompare(level, "value", 20, 5000)
            mouseClick(page, level.sliderX + 180, level.sliderY + 12, Qt.LeftButton,
                       Qt.ControlModifier | Qt.ShiftModifier)
            tryVerify(() => QKTestRig.parameter(gate, 0) !== 20, 5000)
            verify(QKTestRig.parameter(gate, 0) !== 50, "a jump, not the default")
        }

        function test_aClickOnTheTrackJumps() {
            const level = controls.level
            setOnMixer(gate, 50)
            tryCompare(level, "value", 50, 5000)
            // 41 pixels right of the handle's centre: 20 steps.
            mouseClick(page, level.sliderX + 50 * 2.05 + 12 + 41, level.sliderY + 12)
            tryVerify(() => QKTestRig.parameter(gate, 0) === 70, 5000)
        }

        function test_theWheelGathersNotches_data() {
            return [
                { tag: "60, 60 up: a step after the second", deltas: [60, 60], values: [50, 51] },
                { tag: "-60: a step down at once", deltas: [-60], values: [49] },
                { tag: "a turn the other way discards", deltas: [60, -60], values: [50, 49] },
                { tag: "on the value field", deltas: [120], values: [51], onField: true },
            ]
        }

        function test_theWheelGathersNotches(data) {
            const level = controls.level
            setOnMixer(gate, 50)
            tryCompare(level, "value", 50, 5000)
            level.wheelAccumulator = 0
            const before = sets(gate).length
            const x = data.onField ? level.labelX + 30 : level.sliderX + 150
            const y = data.onField ? level.labelY + 15 : level.sliderY + 12
            let expected = []
            for (let i = 0; i < data.deltas.length; ++i) {
                mouseWheel(page, x, y, 0, data.deltas[i])
                if (data.values[i] === (expected.length ? expected[expected.length - 1] : 50)) {
                    wait(200)
                } else {
                    expected.push(data.values[i])
                }
                tryVerify(() => QKTestRig.parameter(gate, 0) === data.values[i], 5000)
                compare(setsSince(gate, before), expected, "after " + data.deltas[i])
            }
            verify(level.changingValue)
        }

        function test_theArrowKeysStep() {
            const level = controls.level
            setOnMixer(gate, 50)
            tryCompare(level, "value", 50, 5000)
            mouseClick(page, level.sliderX + 50 * 2.05 + 12, level.sliderY + 12)
            keyClick(Qt.Key_Right)
            tryVerify(() => QKTestRig.parameter(gate, 0) === 51, 5000)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            tryVerify(() => QKTestRig.parameter(gate, 0) === 49, 5000)
            verify(!level.changingValue)
        }

        function test_hertzFromAThousandShowInKilohertz_data() {
            return [
                { tag: "1250 Hz", value: 76, slider: "1.25kHz", plain: "1250.0" },
                { tag: "1000 Hz", value: 72, slider: "1kHz", plain: "1000.0" },
                { tag: "20 kHz", value: 124, slider: "20kHz", plain: "20000.0" },
                { tag: "630 Hz", value: 64, slider: "630.0Hz", plain: "630.0" },
            ]
        }

        function test_hertzFromAThousandShowInKilohertz(data) {
            setOnMixer(frequency, data.value)
            const field = findChild(controls.frequencySlider, "valueField")
            tryCompare(field, "text", data.slider, 5000)
            tryCompare(findChild(controls.frequencyCell, "valueField"), "text", data.slider, 5000)
            // Editing shows the plain text, selected.
            mouseClick(field, field.width / 2, field.height / 2)
            verify(field.activeFocus)
            compare(field.text, data.plain)
            compare(field.selectedText, data.plain)
            verify(controls.frequencySlider.changingValue)
            keyClick(Qt.Key_Escape)
            verify(!field.activeFocus)
            compare(field.text, data.slider)
        }

        function test_escapeInTheSliderFieldSendsTheShownText_data() {
            return [
                { tag: "Escape", key: Qt.Key_Escape, value: 50, focused: false },
                // Return and Enter leave editing too, so that the next click
                // selects the whole text again.
                { tag: "Return", key: Qt.Key_Return, value: 77, focused: false },
                { tag: "Enter", key: Qt.Key_Enter, value: 77, focused: false },
            ]
        }

        function test_escapeInTheSliderFieldSendsTheShownText(data) {
            const level = controls.level
            setOnMixer(gate, 50)
            tryCompare(level, "value", 50, 5000)
            const field = findChild(level, "valueField")
            mouseClick(field, field.width / 2, field.height / 2)
            verify(field.activeFocus)
            compare(field.selectedText, "50")
            keyClick(Qt.Key_0)
            keyClick(Qt.Key_7)
            keyClick(Qt.Key_7)
            compare(field.text, "077")
            const before = sets(gate).length
            const flag = level.valueChanged
            keyClick(data.key)
            compare(field.activeFocus, data.focused)
            // The text is sent: Escape's restored text is the current value,
            // which the mixer already holds.
            compare(level.valueChanged, !flag, "the field's text is sent")
            tryVerify(() => QKTestRig.parameter(gate, 0) === data.value, 5000)
            wait(200)
            compare(setsSince(gate, before), data.value === 50 ? [] : [data.value])
            tryCompare(field, "text", String(data.value), 5000)
            verify(!level.changingValue)
        }

        function test_escapeInTheCellFieldSendsNothing_data() {
            return [
                { tag: "Escape", key: Qt.Key_Escape, value: 72, text: "1kHz" },
                { tag: "Return", key: Qt.Key_Return, value: 91, text: "3kHz" },
            ]
        }

        function test_escapeInTheCellFieldSendsNothing(data) {
            setOnMixer(frequency, 72)
            const cell = controls.frequencyCell
            const field = findChild(cell, "valueField")
            tryCompare(field, "text", "1kHz", 5000)
            const before = sets(frequency).length
            mouseClick(field, field.width / 2, field.height / 2)
            verify(field.activeFocus)
            compare(field.selectedText, "1000.0")
            for (const key of [Qt.Key_3, Qt.Key_0, Qt.Key_0, Qt.Key_0])
                keyClick(key)
            compare(field.text, "3000")
            const flag = cell.valueChanged
            keyClick(data.key)
            verify(!field.activeFocus)
            compare(cell.valueChanged, data.value === 72 ? flag : !flag)
            tryVerify(() => QKTestRig.parameter(frequency, 0) === data.value, 5000)
            wait(200)
            compare(setsSince(frequency, before), data.value === 72 ? [] : [data.value])
            tryCompare(field, "text", data.text, 5000)
            verify(!cell.changingValue)
        }

        function test_aFrequencyCellDragsAlongTheTable_data() {
            return [
                { tag: "+10 px from 1000 Hz: 3000 Hz", pixels: 10, value: 91, knob: 45 },
                { tag: "+31 px from 1000 Hz: 20000 Hz", pixels: 31, value: 124, knob: 60 },
                { tag: "-10 px from 1000 Hz: 335 Hz", pixels: -10, value: 53, knob: 26 },
            ]
        }

        function test_aFrequencyCellDragsAlongTheTable(data) {
            setOnMixer(frequency, 72)
            const cell = controls.frequencyCell
            tryCompare(cell, "value", 72, 5000)
            compare(cell.tableNums, 120)
            fuzzyCompare(cell.tableScale, 120 / 62, 1e-9)
            mousePress(cell, 30, 20)
            mouseMove(cell, 30 + data.pixels, 20, -1, Qt.LeftButton)
            tryVerify(() => QKTestRig.parameter(frequency, 0) === data.value, 5000)
            mouseRelease(cell, 30 + data.pixels, 20)
            tryCompare(cell, "value", data.value, 5000)
            compare(cell.knobs[1], data.knob)
        }

        function test_aQCellAtItsMaximumShowsBothKnobsCentred_data() {
            return [
                { tag: "at the maximum", value: 60, left: 30, right: 30, centre: "white" },
                { tag: "below it", value: 40, left: 30 - 20 * 62 / 60 / 2, right: 30 + 20 * 62 / 60 / 2, centre: "#808080" },
            ]
        }

        function test_aQCellAtItsMaximumShowsBothKnobsCentred(data) {
            setOnMixer(quality, data.value)
            const cell = controls.qCell
            tryCompare(cell, "value", data.value, 5000)
            waitForRendering(page)
            const knobs = named(cell, "knob").map(item => item.x)
            compare(knobs.length, 2)
            fuzzyCompare(knobs[0], data.left, 1e-9)
            fuzzyCompare(knobs[1], data.right, 1e-9)
            // What is drawn at the centre: the knobs, or the line between them.
            const centre = cell.mapToItem(page, 4 + 31, 17 + 3)
            const shot = grabImage(page)
            verify(Qt.colorEqual(shot.pixel(centre.x, centre.y), data.centre), "" + shot.pixel(centre.x, centre.y))
        }

        function test_aQCellDragsByTheStepWidth() {
            setOnMixer(quality, 30)
            const cell = controls.qCell
            tryCompare(cell, "value", 30, 5000)
            mousePress(cell, 30, 20)
            mouseMove(cell, 30 - 31, 20, -1, Qt.LeftButton)
            tryVerify(() => QKTestRig.parameter(quality, 0) === 0, 5000)
            mouseRelease(cell, 30 - 31, 20)
            mousePress(cell, 30, 20, Qt.LeftButton, Qt.ControlModifier)
            mouseRelease(cell, 30, 20, Qt.LeftButton, Qt.ControlModifier)
            tryVerify(() => QKTestRig.parameter(quality, 0) === 12, 5000, "the default")
        }

        function test_aVerticalFaderGrowsUpwards() {
            const fader = controls.fader
            const comp = VXParamID.PARAM_MIC_COMP_LEVEL
            setOnMixer(comp, 0)
            tryCompare(fader, "value", 0, 5000)
            compare(fader.scaleCount, 2)
            const handle = findChild(fader, "handle")
            compare(handle.y, 200)
            const x = fader.sliderX + 12
            const y = fader.sliderY + 200 + 12
            mouseMove(page, x, y)
            tryVerify(() => fader.inOperation && fader.highlighted, 5000, "hovered")
            mousePress(page, x, y)
            mouseMove(page, x, y - 20, -1, Qt.LeftButton)
            mouseMove(page, x, y - 40, -1, Qt.LeftButton)
            compare(handle.y, 160)
            tryVerify(() => QKTestRig.parameter(comp, 0) === 20, 5000)
            mouseRelease(page, x, y - 40)
            tryCompare(fader, "value", 20, 5000)
            compare(handle.y, 160)
            // A click 20 pixels above the handle's centre: ten steps up.
            mouseClick(page, x, fader.sliderY + 160 + 12 - 20)
            tryVerify(() => QKTestRig.parameter(comp, 0) === 30, 5000)
            mouseMove(page, 900, 500)
            tryVerify(() => !fader.inOperation, 5000)
        }

        function test_aSliderOnItsOwnDisplayRange() {
            const slider = controls.ownRange
            const gain = VXParamID.PARAM_MIC_EQ_MD_GAIN
            setOnMixer(gain, 180)
            tryCompare(slider, "value", 180, 5000)
            compare(slider.specifiedRatio, 0.1)
            compare(slider.specifiedDotWeight, 10)
            const field = findChild(slider, "valueField")
            compare(field.text, "18")
            fuzzyCompare(findChild(slider, "handle").x, 102.5, 1e-9)
            mouseClick(field, field.width / 2, field.height / 2)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_0)
            keyClick(Qt.Key_Return)
            tryVerify(() => QKTestRig.parameter(gain, 0) === 200, 5000)
            tryCompare(field, "text", "20", 5000)
            page.forceActiveFocus()
            // The handle's centre dragged to the start.
            const x = slider.sliderX + 20 * 205 / 36 + 12
            mousePress(page, x, slider.sliderY + 12)
            mouseMove(page, slider.sliderX, slider.sliderY + 12, -1, Qt.LeftButton)
            mouseRelease(page, slider.sliderX, slider.sliderY + 12)
            tryVerify(() => QKTestRig.parameter(gain, 0) === 0, 5000)
        }

        function test_anUnboundSliderEditsItsOwnValue() {
            const slider = controls.unbound
            verify(slider.offline)
            compare(slider.offlineValue, 20)
            compare(slider.scaleCount, 205 / 40)
            const handle = findChild(slider, "handle")
            const field = findChild(slider, "valueField")
            const before = QKTestRig.received().length
            mouseClick(page, slider.sliderX + 102.5 + 12, slider.sliderY + 12)
            keyClick(Qt.Key_Right)
            compare(slider.offlineValue, 21)
            compare(field.text, "21")
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(slider.offlineValue, 19)
            mouseWheel(page, slider.sliderX + 150, slider.sliderY + 12, 0, 60)
            compare(slider.offlineValue, 19.5)
            mouseClick(page, slider.sliderX + handle.x + 12, slider.sliderY + 12, Qt.LeftButton,
                       Qt.ControlModifier)
            compare(slider.offlineValue, 20)
            const x = slider.sliderX + handle.x + 12
            mousePress(page, x, slider.sliderY + 12)
            mouseMove(page, x - 300, slider.sliderY + 12, -1, Qt.LeftButton)
            mouseRelease(page, x - 300, slider.sliderY + 12)
            compare(slider.offlineValue, 0)
            compare(handle.x, 0)
            keyClick(Qt.Key_Left)
            compare(slider.offlineValue, 0, "not below the range")
            mouseClick(field, field.width / 2, field.height / 2)
            keyClick(Qt.Key_3)
            keyClick(Qt.Key_0)
            keyClick(Qt.Key_Return)
            compare(slider.offlineValue, 30)
            wait(200)
            compare(QKTestRig.received().filter(request => request.kind === QKTestRig.SetParameter)
                                       .length,
                    QKTestRig.received().slice(0, before)
                                       .filter(request => request.kind === QKTestRig.SetParameter)
                                       .length, "the mixer is not told")
        }

        function test_theSelectorSendsItsPosition() {
            setOnMixer(seLevel, 1)
            const select = controls.select
            tryCompare(select, "value", 1, 5000)
            mouseClick(select, select.width - 5, select.height / 2)
            tryVerify(() => QKTestRig.parameter(seLevel, 0) === 2, 5000)
            mouseWheel(select, 100, 12, 0, -30)
            tryVerify(() => QKTestRig.parameter(seLevel, 0) === 1, 5000)
            mouseWheel(select, 100, 12, 0, 30)
            tryVerify(() => QKTestRig.parameter(seLevel, 0) === 2, 5000)
            keyClick(Qt.Key_Down)
            tryVerify(() => QKTestRig.parameter(seLevel, 0) === 1, 5000)
            keyClick(Qt.Key_Down)
            tryVerify(() => QKTestRig.parameter(seLevel, 0) === 0, 5000)
            keyClick(Qt.Key_Up)
            tryVerify(() => QKTestRig.parameter(seLevel, 0) === 1, 5000)
            verify(QKTestRig.turnKnob(seLevel, 0, 2))
            tryCompare(select, "value", 2, 5000)
        }
    }
}
