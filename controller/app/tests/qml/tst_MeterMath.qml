import QtQuick
import QtTest
import "qrc:/view/common/MeterCurve.js" as MeterCurve
import "qrc:/view/detail/qkmeter/SurroundMeter.js" as SurroundMeter

// The meters' pure arithmetic: the position curve and the ripples' life.
TestCase {
    name: "MeterMath"

    function test_thePositionCurve_data() {
        return [
            { tag: "-70 dB counts as -60 dB", db: -700, position: 0.000864834 },
            { tag: "-60 dB", db: -600, position: 0.000864834 },
            { tag: "-40 dB", db: -400, position: 0.200150 },
            { tag: "-20 dB", db: -200, position: 0.533195 },
            { tag: "-10 dB", db: -100, position: 0.749877 },
            { tag: "0 dB", db: 0, position: 1 },
            { tag: "above 0 dB", db: 5, position: 1 }
        ]
    }

    function test_thePositionCurve(data) {
        fuzzyCompare(MeterCurve.meterPosition(data.db, 1, 0), data.position, 1e-6)
    }

    function test_theBarMetersRoundWithinTheirWidth_data() {
        return [
            { tag: "-70 dB", db: -700, position: 0.8978 },
            { tag: "-20 dB", db: -200, position: 245.7697 },
            { tag: "0 dB, the rounding kept within the width", db: 0, position: 460 },
            { tag: "-0.1 dB", db: -1, position: 459.2733 },
            { tag: "above 0 dB", db: 120, position: 460 }
        ]
    }

    function test_theBarMetersRoundWithinTheirWidth(data) {
        fuzzyCompare(MeterCurve.meterPosition(data.db, 460, 0.5), data.position, 1e-3)
    }

    // A full-level ripple of the channel at 0 degrees on an 80-pixel disc,
    // tick by tick after its birth.
    function test_aRipplesLife_data() {
        return [
            { tag: "1", lifetime: 750, alpha: 1.0, radius: 0.0 },
            { tag: "2", lifetime: 700, alpha: 0.99609375, radius: 1.25 },
            { tag: "3", lifetime: 650, alpha: 0.984375, radius: 2.5 },
            { tag: "4", lifetime: 600, alpha: 0.96484375, radius: 3.75 },
            { tag: "5", lifetime: 550, alpha: 0.9375, radius: 5.0 },
            { tag: "6", lifetime: 500, alpha: 0.90234375, radius: 6.25 },
            { tag: "7", lifetime: 450, alpha: 0.859375, radius: 7.5 },
            { tag: "8", lifetime: 400, alpha: 0.80859375, radius: 8.75 },
            { tag: "9", lifetime: 350, alpha: 0.75, radius: 10.0 },
            { tag: "10", lifetime: 300, alpha: 0.68359375, radius: 11.25 },
            { tag: "11", lifetime: 250, alpha: 0.609375, radius: 12.5 },
            { tag: "12", lifetime: 200, alpha: 0.52734375, radius: 13.75 },
            { tag: "13", lifetime: 150, alpha: 0.4375, radius: 15.0 },
            { tag: "14", lifetime: 100, alpha: 0.33984375, radius: 16.25 },
            { tag: "15", lifetime: 50, alpha: 0.234375, radius: 17.5 },
            { tag: "16", lifetime: 0, alpha: 0.12109375, radius: 18.75 }
        ]
    }

    function test_aRipplesLife(data) {
        const origin = SurroundMeter.origin(0)
        let ripple = SurroundMeter.newRipple(origin, 1, 80)
        compare(ripple.x, 80)
        compare(ripple.y, 40)
        for (let tick = 1; tick <= Number(data.tag); ++tick)
            ripple = SurroundMeter.stepRipple(ripple, origin, 80)
        compare(ripple.lifetime, data.lifetime)
        fuzzyCompare(ripple.alpha, data.alpha, 1e-9)
        fuzzyCompare(ripple.radius, data.radius, 1e-9)
        fuzzyCompare(ripple.y, 40, 1e-9)
        verify(ripple.x <= 80 && ripple.x > 40 + 40 * 0.7, "drifts at most 30 % inwards: " + ripple.x)
    }

    function test_aFullRippleEndsNearlyAThirdOfTheWayIn() {
        const origin = SurroundMeter.origin(90)
        let ripple = SurroundMeter.newRipple(origin, 1, 80)
        for (let tick = 1; tick <= 16; ++tick)
            ripple = SurroundMeter.stepRipple(ripple, origin, 80)
        // Moved by 1 - (1 - (50 / 800)^2) * 0.3 of the way from the centre.
        fuzzyCompare(ripple.x, 40, 1e-9)
        fuzzyCompare(ripple.y, 40 - 40 * 0.701171875, 1e-9)
    }

    function test_aSilentChannelsRipplesStayInvisibleWhereTheyAreBorn() {
        const origin = SurroundMeter.origin(135)
        const born = SurroundMeter.newRipple(origin, 0, 85)
        let ripple = born
        for (let tick = 1; tick <= 16; ++tick) {
            ripple = SurroundMeter.stepRipple(ripple, origin, 85)
            compare(ripple.radius, 0)
            fuzzyCompare(ripple.x, born.x, 1e-9)
            fuzzyCompare(ripple.y, born.y, 1e-9)
        }
    }

    function test_aRippleShows_data() {
        return [
            { tag: "newborn", radius: 0, alpha: 1, shows: false },
            { tag: "underHalfAPixelAcross", radius: 0.2, alpha: 1, shows: false },
            { tag: "halfAPixelAcross", radius: 0.25, alpha: 1, shows: true },
            { tag: "grown", radius: 10, alpha: 0.5, shows: true },
            { tag: "fadedOut", radius: 10, alpha: 0, shows: false }
        ]
    }

    function test_aRippleShows(data) {
        compare(SurroundMeter.shows({ radius: data.radius, alpha: data.alpha }), data.shows)
    }

    // Its ripples would never show: it keeps none, and a ripple that shows
    // lives on when its channel falls silent.
    function test_aSilentChannelSendsOutNoRipples() {
        const origin = SurroundMeter.origin(90)
        let ripples = []
        for (let count = 1; count <= 40; ++count) {
            ripples = SurroundMeter.stepRipples(ripples, origin, 0.000864834, 85, count)
            compare(ripples.length, 0, "tick " + count)
        }
        ripples = SurroundMeter.stepRipples([], origin, 0.7, 85, 10)
        for (let count = 11; count <= 25; ++count)
            ripples = SurroundMeter.stepRipples(ripples, origin, 0.000864834, 85, count)
        compare(ripples.length, 1)
        verify(ripples.every(SurroundMeter.shows))
    }

    // Largest one step before its end: 7/8 of a quarter of the width times
    // its level, 0.25 pixels at 0.01345 on an 85-pixel disc.
    function test_whetherARippleOfALevelEverShows_data() {
        return [
            { tag: "-60 dB", level: 0.000864834, shows: false },
            { tag: "just too quiet", level: 0.0134, shows: false },
            { tag: "just loud enough", level: 0.0135, shows: true },
            { tag: "full", level: 1, shows: true }
        ]
    }

    function test_whetherARippleOfALevelEverShows(data) {
        compare(SurroundMeter.canShow(data.level, 85), data.shows)
        let ripple = SurroundMeter.newRipple(SurroundMeter.origin(0), data.level, 85)
        let shown = false
        while (ripple.lifetime > 0) {
            shown = shown || SurroundMeter.shows(ripple)
            ripple = SurroundMeter.stepRipple(ripple, SurroundMeter.origin(0), 85)
        }
        compare(shown, data.shows, "over its whole life")
    }

    function test_aChannelSendsARippleEveryTenthTickAndKeepsAtMostTwo() {
        const origin = SurroundMeter.origin(45)
        let ripples = []
        let most = 0
        const counts = []
        for (let count = 1; count <= 40; ++count) {
            ripples = SurroundMeter.stepRipples(ripples, origin, 0.7, 85, count)
            most = Math.max(most, ripples.length)
            counts.push(ripples.length)
        }
        compare(most, 2)
        // Born at 10, 20, 30, 40; each gone sixteen ticks after its birth.
        compare(counts.slice(8, 12), [0, 1, 1, 1])
        compare(counts[19 - 1], 1)
        compare(counts[20 - 1], 2)
        compare(counts[26 - 1], 1)
        compare(ripples.map(ripple => ripple.level), [0.7, 0.7])
    }

    function test_theRipplesColourFollowsItsLevel_data() {
        return [
            { tag: "silent", level: 0, key: "qkLowMeterColor" },
            { tag: "just below the middle", level: 0.499, key: "qkLowMeterColor" },
            { tag: "the middle", level: 0.5, key: "qkOkMeterColor" },
            { tag: "just below 0.9", level: 0.899, key: "qkOkMeterColor" },
            { tag: "0.9", level: 0.9, key: "qkOverMeterColor" },
            { tag: "full", level: 1, key: "qkOverMeterColor" }
        ]
    }

    function test_theRipplesColourFollowsItsLevel(data) {
        compare(SurroundMeter.colourKey(data.level), data.key)
    }

    function test_theChannelsAreTheSevenSurroundChannelsAroundTheDisc() {
        compare(SurroundMeter.channels.map(channel => channel.meterChannel), [7, 1, 2, 0, 6, 4, 5])
        compare(SurroundMeter.channels.map(channel => channel.angle), [0, 45, 90, 135, 180, 225, 315])
        const left = SurroundMeter.origin(135)
        fuzzyCompare(left.x, -Math.SQRT1_2, 1e-12)
        fuzzyCompare(left.y, -Math.SQRT1_2, 1e-12)
    }
}
