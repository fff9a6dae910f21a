import QtQuick

// A check mark: a short stroke down to the lower third, a long one up to the
// upper right corner.
Item {
    id: checkMark

    property color color: "#000000"
    property real lineWidth: 2

    onColorChanged: canvas.requestPaint()
    onLineWidthChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const x0 = checkMark.lineWidth
            const y0 = checkMark.lineWidth
            const x1 = width - checkMark.lineWidth
            const y1 = height - checkMark.lineWidth
            ctx.lineWidth = checkMark.lineWidth
            ctx.strokeStyle = checkMark.color
            ctx.beginPath()
            ctx.moveTo(x0, y0 + 0.6 * (y1 - y0))
            ctx.lineTo(x0 + 0.4 * (x1 - x0), y1)
            ctx.lineTo(x1, y0)
            ctx.stroke()
        }
    }
}
