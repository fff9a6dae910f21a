.pragma library

// The arithmetic of the value controls: positions in pixels against values
// in steps from the parameter's minimum, the wheel accumulator, the
// frequency table of the mini sliders and the unit forms of the value texts.

const wheelNotch = 120

// Pixels per step of a track; 0 for an empty range, which the callers treat
// as "no movement".
function scaleCount(track, low, high) {
    const steps = Math.abs(high - low)
    return steps === 0 ? 0 : track / steps
}

// Display units per parameter step of a control on its own display range.
function specifiedRatio(minimum, maximum, minimumValue, maxmumValue) {
    const steps = maximum - minimum
    return steps === 0 ? 0 : Math.abs((maxmumValue - minimumValue) / steps)
}

// Parameter steps per display unit: the inverse of specifiedRatio.
function specifiedDotWeight(minimum, maximum, minimumValue, maxmumValue) {
    const units = maxmumValue - minimumValue
    return units === 0 ? 0 : Math.abs((maximum - minimum) / units)
}

// Where the handle of a horizontal slider stands; ratio is specifiedRatio
// for a control on its own display range, else 1.
function handleX(steps, scale, ratio) {
    return steps * (ratio === undefined ? 1 : ratio) * scale
}

// Where the handle of a vertical slider stands: the value grows upwards.
function handleY(steps, scale, sliderHeight) {
    return sliderHeight - steps * scale
}

function clamp(x, low, high) {
    return Math.min(Math.max(x, low), high)
}

// Whether a pixel position lies exactly on a step.
function onStep(x, scale) {
    if (x === 0 || scale === 0)
        return true
    const steps = x / scale
    return Math.abs(steps - Math.round(steps)) < 1e-9
}

// The position a dragged handle takes: the candidate within 0 .. length,
// one pixel further in the direction of movement unless it is on a step, so
// that a position just short of a step's pixel still reaches the step.
function nudged(candidate, previous, scale, length) {
    const x = clamp(candidate, 0, length)
    if (x === previous || onStep(x, scale))
        return x
    return clamp(x + (x > previous ? 1 : -1), 0, length)
}

// The steps from the minimum at a pixel position; weight is
// specifiedDotWeight for a control on its own display range, else 1.
function stepsAt(x, scale, weight) {
    if (scale === 0)
        return 0
    return Math.floor(x / scale * (weight === undefined ? 1 : weight))
}

// The steps from the minimum after a click on the track pixels away from
// the handle.
function jumpSteps(steps, pixels, scale, weight) {
    if (scale === 0)
        return steps
    return Math.floor(steps + pixels * (weight === undefined ? 1 : weight) / scale)
}

// The accumulator after a wheel delta: a turn the other way discards what
// had gathered.
function accumulate(accumulator, delta) {
    const reversed = accumulator !== 0 && delta !== 0 && (accumulator < 0) !== (delta < 0)
    return (reversed ? 0 : accumulator) + delta
}

// One wheel event on a bound control: the new steps from the minimum and
// what the accumulator keeps (the remainder, with its sign). The floor makes
// a downward half notch one step, an upward one none.
function wheel(accumulator, delta, steps) {
    const gathered = accumulate(accumulator, delta)
    return { steps: Math.floor(steps + gathered / wheelNotch), accumulator: gathered % wheelNotch }
}

// One wheel event on an unbound slider: offlineValue moves by the whole
// gathered amount, clamped.
function offlineWheel(accumulator, delta, value, low, high) {
    const gathered = accumulate(accumulator, delta)
    return { value: clamp(value + gathered / wheelNotch, low, high),
             accumulator: gathered % wheelNotch }
}

// The frequencies of the mini sliders: the R40 preferred numbers from 16 Hz
// to 20 kHz (125 values), in hundredths of the decade.
const r40 = [100, 106, 112, 118, 125, 132, 140, 150, 160, 170, 180, 190, 200, 212, 224, 236,
             250, 265, 280, 300, 315, 335, 355, 375, 400, 425, 450, 475, 500, 530, 560, 600,
             630, 670, 710, 750, 800, 850, 900, 950]
const frequencies = (function () {
    let table = []
    for (const decade of [10, 100, 1000, 10000]) {
        for (const number of r40) {
            const frequency = number * decade / 100
            if (frequency >= 16 && frequency <= 20000)
                table.push(frequency)
        }
    }
    return table
})()

function frequencyTable() {
    return frequencies
}

// The table index of a frequency, or of the next higher entry when it lies
// between two; the last index above the table.
function tableIndex(frequency) {
    const index = frequencies.findIndex(entry => entry >= frequency)
    return index < 0 ? frequencies.length - 1 : index
}

// The table index of a frequency, or of the entry below it when it lies
// between two; the first index below the table.
function tableIndexBelow(frequency) {
    let index = 0
    while (index + 1 < frequencies.length && frequencies[index + 1] <= frequency)
        ++index
    return index
}

// Table steps per pixel of a mini slider's track.
function tableScale(tableMin, tableMax, track) {
    return (tableMax - tableMin) / track
}

// The knob of a frequency cell, k table steps above the parameter's minimum,
// kept inside the track.
function frequencyKnobX(k, scale, track, knobWidth) {
    if (scale === 0)
        return 0
    return clamp(Math.ceil(k / scale), 0, track - knobWidth)
}

// The table index a frequency drag reaches pixels away from where it began.
function dragTableIndex(startFrequency, pixels, scale, tableMin, tableMax) {
    return clamp(tableIndexBelow(startFrequency) + Math.trunc(pixels * scale), tableMin, tableMax)
}

// The two knobs of a pan cell: both at the centre at the centre value, else
// apart by the distance from it, one on each side, kept inside the track.
function panKnobs(value, centreValue, scale, track, knobWidth) {
    const centre = (track - knobWidth) / 2
    const apart = Math.abs(value - centreValue) * scale / 2
    return [clamp(centre - apart, 0, track - knobWidth), clamp(centre + apart, 0, track - knobWidth)]
}

// A display text read as a number; NaN when it does not start with one.
function textNumber(text) {
    return parseFloat(String(text).replace(/,/g, ""))
}

// A value text with its unit; hertz from 1000 up in kilohertz (1250 Hz is
// "1.25kHz").
function withUnit(text, unit) {
    if (!unit)
        return text
    const number = textNumber(text)
    if (unit === "Hz" && number >= 1000)
        return String(Number((number / 1000).toFixed(3))) + "k" + unit
    return text + unit
}
