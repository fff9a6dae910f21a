.pragma library

// Where a level in tenths of a decibel lands on a meter `length` long: the
// one curve of the bar meters and the surround meter. `offset` is added
// before the limits (the bar meters round with 0.5); above 0 dB the meter
// is full.
function meterPosition(db, length, offset) {
    const decibels = Math.max(db, -600) * 0.1
    if (decibels > 0)
        return length
    const position = (0.0116 * decibels * decibels + 1.8513 * decibels + 69.378) / 69.378
                     * length + offset
    return Math.min(Math.max(position, 0), length)
}
