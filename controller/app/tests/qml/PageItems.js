.pragma library
.import "qrc:/view/common/TipPlacement.js" as TipPlacement

// The texts and controls a page shows, where they are in the scene, for the
// tests that check what covers what.

function intersects(a, b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
}

// Where along one side the letters start, from the alignment, the
// paddings before and after, the side's length and what the letters take.
function start(aligned, centre, end, before, after, length, used) {
    const room = length - before - after
    if (aligned === centre)
        return before + (room - used) / 2
    if (aligned === end)
        return before + room - used
    return before
}

// Where a text's letters are.
function paintedRect(item) {
    const wide = Math.min(item.contentWidth, item.width - item.leftPadding - item.rightPadding)
    const high = Math.min(item.contentHeight, item.height - item.topPadding - item.bottomPadding)
    const x = start(item.horizontalAlignment, Qt.AlignHCenter, Qt.AlignRight, item.leftPadding,
                    item.rightPadding, item.width, wide)
    const y = start(item.verticalAlignment, Qt.AlignVCenter, Qt.AlignBottom, item.topPadding,
                    item.bottomPadding, item.height, high)
    return item.mapToItem(null, x, y, wide, high)
}

// The shown texts (with their letters' rectangle) and controls below item,
// skipping the skipped item's branch: {what, rect, control, item}.
function shown(item, skipped, windowArea, found) {
    if (item === skipped || !item.visible || item.opacity === 0 || item.width <= 0 || item.height <= 0)
        return found
    if (typeof item.text === "string" && item.text.trim() !== "" && item.contentWidth !== undefined) {
        found.push({ what: "\"" + item.text + "\"", rect: paintedRect(item), control: false, item: item })
    } else if (TipPlacement.isControl(item) || TipPlacement.isClickArea(item, windowArea)) {
        found.push({ what: "the control " + (item.objectName || item.text || String(item)), control: true,
                     rect: item.mapToItem(null, 0, 0, item.width, item.height), item: item })
    }
    for (let i = 0; i < item.children.length; ++i)
        shown(item.children[i], skipped, windowArea, found)
    return found
}
