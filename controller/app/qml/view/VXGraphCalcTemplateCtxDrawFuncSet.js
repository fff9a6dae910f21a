.pragma library

// Drawing of the graph calculators' curves and scale lines on a Canvas 2D
// context. Point lists hold objects with x and y; scale line lists hold
// objects with "pos" and "label", as the calculators give them.

function drawLine(ctx, plotList) {
    if (plotList.length < 2)
        return
    ctx.save()
    ctx.beginPath()
    ctx.moveTo(plotList[0].x, plotList[0].y)
    for (let i = 1; i < plotList.length; ++i)
        ctx.lineTo(plotList[i].x, plotList[i].y)
    ctx.stroke()
    ctx.restore()
}

function drawFillGraph(ctx, plotList, graphAreaWidth, graphAreaHeight, underFillPixY) {
    if (plotList.length < 2)
        return
    const baseY = graphAreaHeight - underFillPixY
    ctx.save()
    ctx.beginPath()
    ctx.moveTo(0, baseY)
    for (const point of plotList)
        ctx.lineTo(point.x, point.y)
    ctx.lineTo(graphAreaWidth, baseY)
    ctx.closePath()
    ctx.fill()
    ctx.restore()
}

function drawXScaleLines(ctx, xScaleLinesData, graphAreaHeight) {
    ctx.beginPath()
    for (const line of xScaleLinesData) {
        ctx.moveTo(line.pos, 0)
        ctx.lineTo(line.pos, graphAreaHeight)
    }
    ctx.stroke()
}

function drawYScaleLines(ctx, yScaleLinesData, graphAreaWidth) {
    ctx.beginPath()
    for (const line of yScaleLinesData) {
        ctx.moveTo(0, line.pos)
        ctx.lineTo(graphAreaWidth, line.pos)
    }
    ctx.stroke()
}

function drawXScaleLinesLabel(ctx, xScaleLinesData, labelXOffset, labelYOffset) {
    for (const line of xScaleLinesData)
        ctx.fillText(line.label, labelXOffset + line.pos, labelYOffset)
}

function drawYScaleLinesLabel(ctx, yScaleLinesData, labelXOffset, labelYOffset) {
    for (const line of yScaleLinesData)
        ctx.fillText(line.label, labelXOffset, labelYOffset + line.pos)
}
