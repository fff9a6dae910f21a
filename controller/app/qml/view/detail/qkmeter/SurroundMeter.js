.pragma library

// The surround meter's seven channels in drawing order: the device's meter
// channel and the angle on the disc, counter-clockwise from the right
// (meter channel 3 is not shown).
const channels = [
    { name: "SR", meterChannel: 7, angle: 0 },
    { name: "R", meterChannel: 1, angle: 45 },
    { name: "C", meterChannel: 2, angle: 90 },
    { name: "L", meterChannel: 0, angle: 135 },
    { name: "SL", meterChannel: 6, angle: 180 },
    { name: "SBL", meterChannel: 4, angle: 225 },
    { name: "SBR", meterChannel: 5, angle: 315 }
]

const lifetime = 800
// The meter tick the lifetime runs down by.
const tickMs = 50
// Every tenth tick each channel sends out a ripple.
const spawnEvery = 10

function origin(angle) {
    const radians = angle * Math.PI / 180
    return { x: Math.cos(radians), y: -Math.sin(radians) }
}

// A ripple at its channel's origin on a disc `width` wide.
function newRipple(channelOrigin, level, width) {
    return {
        x: channelOrigin.x * width / 2 + width / 2,
        y: channelOrigin.y * width / 2 + width / 2,
        radius: 0,
        level: level,
        lifetime: lifetime,
        alpha: 1.0
    }
}

// The ripple one tick on: it grows with its level, drifts towards the
// centre in proportion to it and fades out.
function stepRipple(ripple, channelOrigin, width) {
    const ratio = ripple.lifetime / lifetime
    const move = 1 - (1 - ratio * ratio) * 0.3 * ripple.level
    return {
        x: channelOrigin.x * (width / 2) * move + width / 2,
        y: channelOrigin.y * (width / 2) * move + width / 2,
        radius: (1 - ratio) * ripple.level * width * 0.25,
        level: ripple.level,
        lifetime: ripple.lifetime - tickMs,
        alpha: ratio * (2 - ratio)
    }
}

// A channel's ripples at tick `count`: each one a tick on, the spent ones
// dropped and, every tenth tick, a new one at the channel's level, unless
// one of that level would never show: a silent channel keeps none.
function stepRipples(ripples, channelOrigin, level, width, count) {
    const next = []
    for (const ripple of ripples) {
        const stepped = stepRipple(ripple, channelOrigin, width)
        if (stepped.lifetime > 0)
            next.push(stepped)
    }
    if (count % spawnEvery === 0 && canShow(level, width))
        next.push(newRipple(channelOrigin, level, width))
    return next
}

// A ripple leaves a mark: a circle under half a pixel across, or fully
// faded, does not (silent meters' ripples stay that small).
function shows(ripple) {
    return ripple.radius >= 0.25 && ripple.alpha > 0
}

// A ripple born at this level on a disc `width` wide shows at some time:
// at its largest, the last step it lives through, it does.
function canShow(level, width) {
    const origin = { x: 0, y: 0 }
    return shows(stepRipple({ level: level, lifetime: 2 * tickMs }, origin, width))
}

// The style key of a ripple's colour.
function colourKey(level) {
    if (level < 0.5)
        return "qkLowMeterColor"
    if (level < 0.9)
        return "qkOkMeterColor"
    return "qkOverMeterColor"
}
