import QtQuick
import QtQuick.Window
import "qrc:/view/common/style"
import "SurroundMeter.js" as SurroundMeter

// The ripple meter: each of the seven channels sends out a ripple every
// tenth tick, sized by its level. The disc is repainted on a tick only while
// it is shown and a ripple shows or showed at the last paint: silent meters
// and a hidden disc cost no frame of their window, and a hidden disc no
// ripple work either. Silent channels send out no ripples (theirs would
// never show), so a tick of silent meters only counts.
Item {
    id: meter

    // Seven levels 0.0 to 1.0, in the order of SurroundMeter.channels.
    property var levels: SurroundMeter.channels.map(() => 0)
    property int timerCount: 0
    property var channels: SurroundMeter.channels.map(channel => ({
        origin: SurroundMeter.origin(channel.angle),
        level: 0,
        ripples: []
    }))
    readonly property int rippleCount: channels.reduce((sum, channel) => sum + channel.ripples.length, 0)
    // The last paint drew a ripple.
    property bool drawnRipples: false

    width: 200
    height: 200

    function clear() {
        for (const channel of channels)
            channel.ripples = []
        channelsChanged()
        repaint()
    }

    // Painted here rather than in the window's polish step: a canvas painted
    // there asks for one more frame once its texture changes, so each paint
    // would draw the window twice.
    function shown() {
        return meter.visible && !!meter.Window.window && meter.Window.window.visible
    }

    function repaint() {
        if (!shown())
            return
        const shows = channels.some(channel => channel.ripples.some(SurroundMeter.shows))
        if (!shows && !drawnRipples)
            return
        drawnRipples = shows
        canvas.requestPaint()
        canvas.ensurePolished()
    }

    // A hidden disc sends out no ripples.
    function updateMeter(count) {
        timerCount = count
        if (!shown() || (rippleCount === 0 && !sendsOut(count)))
            return
        for (let i = 0; i < channels.length; ++i) {
            const channel = channels[i]
            channel.level = levels[i]
            channel.ripples = SurroundMeter.stepRipples(channel.ripples, channel.origin,
                                                        channel.level, width, timerCount)
        }
        channelsChanged()
        repaint()
    }

    // Some channel sends out a ripple at this tick.
    function sendsOut(count) {
        return count % SurroundMeter.spawnEvery === 0
               && levels.some(level => SurroundMeter.canShow(level, width))
    }

    Canvas {
        id: canvas

        objectName: "rippleCanvas"
        anchors.fill: parent
        antialiasing: true

        onPaint: {
            const context = getContext("2d")
            context.reset()
            const half = meter.width / 2
            context.beginPath()
            context.arc(half, half, half, 0, 2 * Math.PI)
            context.clip()
            for (const channel of meter.channels) {
                for (const ripple of channel.ripples) {
                    const colour = Style.current[SurroundMeter.colourKey(ripple.level)]
                    context.fillStyle = Qt.rgba(colour.r, colour.g, colour.b, ripple.alpha)
                    context.beginPath()
                    context.arc(ripple.x, ripple.y, ripple.radius, 0, 2 * Math.PI)
                    context.fill()
                }
            }
        }
    }
}
