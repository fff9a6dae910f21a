.pragma library

// Where a window goes on the screens: screens are told apart by name and
// serial number, and a window's frame is kept inside its screen.

// The key a screen is stored under: "name:serial".
function screenKey(screen) {
    return screen.name + ":" + screen.serialNumber
}

// The screen of the list whose key is the stored one; null when none is
// (an empty key never names a screen).
function findScreen(screens, key) {
    if (key === "")
        return null
    for (let i = 0; i < screens.length; ++i) {
        if (screenKey(screens[i]) === key)
            return screens[i]
    }
    return null
}

// The screen of the list whose rectangle holds the point; null when none does.
function screenAt(screens, x, y) {
    for (let i = 0; i < screens.length; ++i) {
        const r = screens[i].geometry
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            return screens[i]
    }
    return null
}

// The client position (x, y) of a window of the size whose frame, with the
// margins (left, top, right, bottom), lies inside the area: the right and
// bottom edges are pulled in first, then the left and top ones, so a frame
// larger than the area keeps its top-left corner visible.
function clamp(x, y, width, height, margins, area) {
    let left = x - margins.left
    let top = y - margins.top
    const frameWidth = width + margins.left + margins.right
    const frameHeight = height + margins.top + margins.bottom
    if (left + frameWidth > area.x + area.width)
        left = area.x + area.width - frameWidth
    if (top + frameHeight > area.y + area.height)
        top = area.y + area.height - frameHeight
    if (left < area.x)
        left = area.x
    if (top < area.y)
        top = area.y
    return Qt.point(left + margins.left, top + margins.top)
}

// The client position that centres a window of the size on the area.
function centre(width, height, area) {
    return Qt.point(area.x + Math.round((area.width - width) / 2),
                    area.y + Math.round((area.height - height) / 2))
}
