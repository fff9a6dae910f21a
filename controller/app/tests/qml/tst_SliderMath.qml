import QtQuick
import QtTest
import "qrc:/view/common/SliderMath.js" as SliderMath

// The value controls' arithmetic as tables: positions and steps, the drag
// nudge, the wheel accumulator, the frequency table and the unit texts.
TestCase {
    name: "SliderMath"

    function test_aDraggedHandleSendsTheStepItReaches_data() {
        // 205 pixels over 100 steps: 2.05 pixels a step.
        return [
            { tag: "rightwards short of a step is nudged on", candidate: 104, previous: 90, x: 105, steps: 51 },
            { tag: "leftwards short of a step is nudged back", candidate: 104, previous: 120, x: 103, steps: 50 },
            { tag: "on a step stays", candidate: 102.5, previous: 90, x: 102.5, steps: 50 },
            { tag: "to the start", candidate: 0, previous: 40, x: 0, steps: 0 },
            { tag: "beyond the start", candidate: -30, previous: 40, x: 0, steps: 0 },
            { tag: "to the end", candidate: 205, previous: 150, x: 205, steps: 100 },
            { tag: "beyond the end", candidate: 260, previous: 150, x: 205, steps: 100 },
            { tag: "the last pixel is nudged no further than the end", candidate: 204.5, previous: 150, x: 205, steps: 100 },
            { tag: "not moved", candidate: 104, previous: 104, x: 104, steps: 50 },
        ]
    }

    function test_aDraggedHandleSendsTheStepItReaches(data) {
        const scale = SliderMath.scaleCount(205, 0, 100)
        compare(scale, 2.05)
        const x = SliderMath.nudged(data.candidate, data.previous, scale, 205)
        fuzzyCompare(x, data.x, 1e-9)
        compare(SliderMath.stepsAt(x, scale), data.steps)
    }

    function test_valuesAndPositions_data() {
        return [
            { tag: "horizontal", steps: 40, scale: 2.05, ratio: undefined, x: 82 },
            { tag: "own display range", steps: 40, scale: 2, ratio: 0.5, x: 40 },
            { tag: "empty range", steps: 3, scale: SliderMath.scaleCount(205, 7, 7), ratio: undefined, x: 0 },
        ]
    }

    function test_valuesAndPositions(data) {
        fuzzyCompare(SliderMath.handleX(data.steps, data.scale, data.ratio), data.x, 1e-9)
    }

    function test_verticalAndOwnRangeForms() {
        // A vertical fader of 150 pixels over 50 steps: the value grows upwards.
        const scale = SliderMath.scaleCount(150, 0, 50)
        compare(SliderMath.handleY(0, scale, 150), 150)
        compare(SliderMath.handleY(50, scale, 150), 0)
        compare(SliderMath.stepsAt(150 - 90, scale), 20)
        // A parameter of 0 .. 360 shown as 0 .. 36 over 180 pixels.
        compare(SliderMath.specifiedRatio(0, 360, 0, 36), 0.1)
        compare(SliderMath.specifiedDotWeight(0, 360, 0, 36), 10)
        const own = SliderMath.scaleCount(180, 0, 36)
        compare(SliderMath.handleX(200, own, 0.1), 100)
        compare(SliderMath.stepsAt(100, own, 10), 200)
        compare(SliderMath.jumpSteps(200, 10, own, 10), 220)
    }

    function test_aClickOnTheTrackJumps_data() {
        return [
            { tag: "right of the handle", steps: 50, pixels: 20.5, steps2: 60 },
            { tag: "left of the handle", steps: 50, pixels: -1, steps2: 49 },
            { tag: "on the handle", steps: 50, pixels: 0, steps2: 50 },
        ]
    }

    function test_aClickOnTheTrackJumps(data) {
        compare(SliderMath.jumpSteps(data.steps, data.pixels, 2.05), data.steps2)
    }

    function test_theWheelGathersNotches_data() {
        return [
            { tag: "two upward half notches make a step", deltas: [60, 60], steps: [50, 51], kept: [60, 0] },
            { tag: "a downward half notch is a step", deltas: [-60], steps: [49], kept: [-60] },
            { tag: "a whole notch", deltas: [120], steps: [51], kept: [0] },
            { tag: "a turn the other way discards", deltas: [60, -60], steps: [50, 49], kept: [60, -60] },
            { tag: "a turn back up discards", deltas: [-60, 60], steps: [49, 49], kept: [-60, 60] },
            { tag: "three notches at once", deltas: [360], steps: [53], kept: [0] },
            { tag: "the remainder keeps its sign", deltas: [-150], steps: [48], kept: [-30] },
            { tag: "small deltas gather", deltas: [40, 40, 40], steps: [50, 50, 51], kept: [40, 80, 0] },
        ]
    }

    function test_theWheelGathersNotches(data) {
        let accumulator = 0
        let steps = 50
        for (let i = 0; i < data.deltas.length; ++i) {
            const result = SliderMath.wheel(accumulator, data.deltas[i], steps)
            steps = result.steps
            accumulator = result.accumulator
            compare(steps, data.steps[i], "after " + data.deltas[i])
            compare(accumulator, data.kept[i], "kept after " + data.deltas[i])
        }
    }

    function test_theOfflineWheelMovesByTheGatheredAmount() {
        let result = SliderMath.offlineWheel(0, 60, 20, 0, 40)
        compare(result.value, 20.5)
        compare(result.accumulator, 60)
        result = SliderMath.offlineWheel(0, 600, 38, 0, 40)
        compare(result.value, 40)
        compare(result.accumulator, 0)
    }

    function test_theFrequencyTableIsR40From16HzTo20kHz() {
        const table = SliderMath.frequencyTable()
        compare(table.length, 125)
        compare(table[0], 16)
        compare(table[4], 20)
        compare(table[table.length - 1], 20000)
        compare(table.indexOf(21.2), 5)
        compare(table.indexOf(1000), 72)
        compare(table.indexOf(1060), 73)
        compare(table.indexOf(3000), 91)
    }

    function test_tableIndices_data() {
        return [
            { tag: "an entry", frequency: 1000, index: 72, below: 72 },
            { tag: "between two", frequency: 1030, index: 73, below: 72 },
            { tag: "below the table", frequency: 5, index: 0, below: 0 },
            { tag: "above the table", frequency: 30000, index: 124, below: 124 },
        ]
    }

    function test_tableIndices(data) {
        compare(SliderMath.tableIndex(data.frequency), data.index)
        compare(SliderMath.tableIndexBelow(data.frequency), data.below)
    }

    function test_aFrequencyCellFrom20HzTo20kHz_data() {
        return [
            { tag: "10 px right of 1000 Hz", start: 1000, pixels: 10, frequency: 3000 },
            { tag: "31 px right of 1000 Hz stops at the top", start: 1000, pixels: 31, frequency: 20000 },
            { tag: "back at the start", start: 1000, pixels: 0, frequency: 1000 },
            { tag: "10 px left of 1000 Hz", start: 1000, pixels: -10, frequency: 335 },
            { tag: "far left stops at the bottom", start: 1000, pixels: -62, frequency: 20 },
            { tag: "from between two entries", start: 1030, pixels: 1, frequency: 1060 },
        ]
    }

    function test_aFrequencyCellFrom20HzTo20kHz(data) {
        const tableMin = SliderMath.tableIndex(20)
        const tableMax = SliderMath.tableIndex(20000)
        compare(tableMax - tableMin, 120)
        const scale = SliderMath.tableScale(tableMin, tableMax, 62)
        const index = SliderMath.dragTableIndex(data.start, data.pixels, scale, tableMin, tableMax)
        compare(SliderMath.frequencyTable()[index], data.frequency)
    }

    function test_frequencyKnobs_data() {
        return [
            { tag: "the minimum", k: 0, x: 0 },
            { tag: "1000 Hz", k: 68, x: 36 },
            { tag: "the maximum stays inside", k: 120, x: 60 },
        ]
    }

    function test_frequencyKnobs(data) {
        compare(SliderMath.frequencyKnobX(data.k, SliderMath.tableScale(4, 124, 62), 62, 2), data.x)
    }

    function test_panKnobs_data() {
        // A Q of 0 .. 60 over 62 pixels, centred on its maximum.
        return [
            { tag: "at the centre value both are centred", value: 60, knobs: [30, 30] },
            { tag: "apart", value: 40, knobs: [30 - 20 * 62 / 60 / 2, 30 + 20 * 62 / 60 / 2] },
            { tag: "kept inside the track", value: 0, knobs: [0, 60] },
        ]
    }

    function test_panKnobs(data) {
        const knobs = SliderMath.panKnobs(data.value, 60, SliderMath.scaleCount(62, 0, 60), 62, 2)
        fuzzyCompare(knobs[0], data.knobs[0], 1e-9)
        fuzzyCompare(knobs[1], data.knobs[1], 1e-9)
    }

    function test_unitTexts_data() {
        return [
            { tag: "kHz", text: "1250.0", unit: "Hz", shown: "1.25kHz" },
            { tag: "exactly 1 kHz", text: "1000.0", unit: "Hz", shown: "1kHz" },
            { tag: "20 kHz", text: "20000.0", unit: "Hz", shown: "20kHz" },
            { tag: "with a comma", text: "1,600.00", unit: "Hz", shown: "1.6kHz" },
            { tag: "below 1 kHz", text: "950.0", unit: "Hz", shown: "950.0Hz" },
            { tag: "another unit", text: "-12", unit: "dB", shown: "-12dB" },
            { tag: "thousands of another unit", text: "1200", unit: "ms", shown: "1200ms" },
            { tag: "no unit", text: "1250.0", unit: "", shown: "1250.0" },
            { tag: "a word", text: "Thru", unit: "Hz", shown: "ThruHz" },
        ]
    }

    function test_unitTexts(data) {
        compare(SliderMath.withUnit(data.text, data.unit), data.shown)
    }
}
