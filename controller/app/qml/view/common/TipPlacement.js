.pragma library

// Where a tool tip goes: next to what it describes and inside the window,
// clear of every other text and control where the window has room for it,
// otherwise where it covers the least. All rectangles are in the scene's
// coordinates, so the window's scale is taken into account.

const gap = 3
const margin = 6
const step = 8

function sceneRect(item) {
    const r = item.mapToItem(null, 0, 0, item.width, item.height)
    return { x: r.x, y: r.y, width: r.width, height: r.height }
}

function overlap(a, b) {
    const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)
    const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y)
    return w > 0 && h > 0 ? w * h : 0
}

function isText(item) {
    return typeof item.text === "string" && item.text !== "" && item.font !== undefined
}

function isControl(item) {
    return item.pressed !== undefined && item.hovered !== undefined
}

function isClickArea(item, windowArea) {
    return item.containsMouse !== undefined && item.acceptedButtons !== undefined
           && item.acceptedButtons !== Qt.NoButton && item.enabled
           && item.width * item.height <= windowArea / 4
}

// The visible texts and controls below root, skipping the skipped item's
// branch; a control's own parts count as the control.
function collect(item, skipped, windowArea, found) {
    if (item === skipped || !item.visible || item.opacity === 0)
        return found
    if (item.width > 0 && item.height > 0
            && (isText(item) || isControl(item) || isClickArea(item, windowArea))) {
        found.push(sceneRect(item))
        return found
    }
    for (let i = 0; i < item.children.length; ++i)
        collect(item.children[i], skipped, windowArea, found)
    return found
}

// The texts and controls the tip could cover: those of the popup the anchor
// sits in, or those of the window outside its popups. The overlay fills
// the window.
function neighbours(anchor, overlay) {
    const windowArea = overlay.width * overlay.height
    for (let item = anchor; item.parent; item = item.parent) {
        if (item.parent === overlay)
            return collect(item, null, windowArea, [])
    }
    return collect(overlay.parent, overlay, windowArea, [])
}

function cost(rect, obstacles) {
    let covered = 0
    for (const o of obstacles)
        covered += overlap(rect, o)
    return covered
}

// Candidate places: the rows above and below the anchor, then the columns
// to its right and left, each swept outwards from the preferred spot.
function candidates(anchorRect, width, height, preferredX, windowWidth, windowHeight) {
    const found = []
    const clamp = (v, low, high) => Math.max(low, Math.min(v, high))
    const maxX = windowWidth - margin - width
    const maxY = windowHeight - margin - height
    if (maxX < margin || maxY < margin)
        return found
    const rows = [anchorRect.y - height - gap, anchorRect.y + anchorRect.height + gap]
    for (const y of rows) {
        if (y < margin || y > maxY)
            continue
        for (let x = margin; x <= maxX + step - 1; x += step)
            found.push({ x: Math.min(x, maxX), y: y })
        found.push({ x: clamp(preferredX, margin, maxX), y: y })
    }
    const columns = [anchorRect.x + anchorRect.width + gap, anchorRect.x - width - gap]
    const middle = anchorRect.y + (anchorRect.height - height) / 2
    for (const x of columns) {
        if (x < margin || x > maxX)
            continue
        for (let y = margin; y <= maxY + step - 1; y += step)
            found.push({ x: x, y: Math.min(y, maxY) })
        found.push({ x: x, y: clamp(middle, margin, maxY) })
    }
    return found
}

// Every place of the window, for when nothing beside the anchor is free.
function everywhere(width, height, windowWidth, windowHeight) {
    const found = []
    for (let y = margin; y <= windowHeight - margin - height; y += step)
        for (let x = margin; x <= windowWidth - margin - width; x += step)
            found.push({ x: x, y: y })
    return found
}

function holdsCentreOf(outer, inner) {
    const x = inner.x + inner.width / 2
    const y = inner.y + inner.height / 2
    return outer.x <= x && outer.y <= y && outer.x + outer.width >= x && outer.y + outer.height >= y
}

function union(a, b) {
    const x = Math.min(a.x, b.x)
    const y = Math.min(a.y, b.y)
    return { x: x, y: y, width: Math.max(a.x + a.width, b.x + b.width) - x,
             height: Math.max(a.y + a.height, b.y + b.height) - y }
}

// The least covering of the spots, the nearest to the wanted place among
// equals.
function best(spots, width, height, obstacles, wantedX, wantedY) {
    let chosen = null
    for (const spot of spots) {
        const covered = cost({ x: spot.x, y: spot.y, width: width, height: height }, obstacles)
        const distance = Math.abs(spot.x - wantedX) + Math.abs(spot.y - wantedY)
        if (chosen === null || covered < chosen.covered
                || (covered === chosen.covered && distance < chosen.distance))
            chosen = { x: spot.x, y: spot.y, covered: covered, distance: distance }
    }
    return chosen
}

// Moves the tip (a ToolTip whose parent is the anchor) to its place;
// preferredX is where its owner wants it, in the anchor's coordinates. A
// control that holds the anchor (the button of a caption, the frame of a
// title) is part of what the tip describes, and so is an owner that hands
// its tip to the anchor: the tip goes beside them.
function place(tip, anchor, preferredX, overlay) {
    if (!overlay || !overlay.parent)
        return
    const anchorRect = sceneRect(anchor)
    const obstacles = neighbours(anchor, overlay)
    obstacles.push(anchorRect)
    for (let owner = anchor.parent; owner; owner = owner.parent) {
        if (owner.toolTipText === tip.text)
            obstacles.push(sceneRect(owner))
    }
    let described = anchorRect
    for (const o of obstacles) {
        if (holdsCentreOf(o, anchorRect))
            described = union(described, o)
    }
    const wantedX = anchor.mapToItem(null, preferredX, 0).x
    const wantedY = described.y - tip.height - gap
    const beside = candidates(described, tip.width, tip.height, wantedX, overlay.width, overlay.height)
    let chosen = best(beside, tip.width, tip.height, obstacles, wantedX, wantedY)
    if (chosen === null || chosen.covered > 0) {
        const elsewhere = best(everywhere(tip.width, tip.height, overlay.width, overlay.height), tip.width,
                               tip.height, obstacles, wantedX, wantedY)
        if (elsewhere !== null && (chosen === null || elsewhere.covered < chosen.covered))
            chosen = elsewhere
    }
    if (chosen === null)
        return
    const local = anchor.mapFromItem(null, chosen.x, chosen.y)
    tip.x = local.x
    tip.y = local.y
}
