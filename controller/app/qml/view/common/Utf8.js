.pragma library

// The number of bytes of the text's UTF-8 form. A lone surrogate counts as
// the three bytes of the replacement character an encoder writes for it.
function byteLength(text) {
    let bytes = 0
    for (let i = 0; i < text.length; ++i) {
        const unit = text.charCodeAt(i)
        if (unit < 0x80) {
            bytes += 1
        } else if (unit < 0x800) {
            bytes += 2
        } else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length
                   && text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) <= 0xdfff) {
            bytes += 4
            ++i
        } else {
            bytes += 3
        }
    }
    return bytes
}

// The text of UTF-8 bytes (an ArrayBuffer, as the device's names reach QML).
// Anything else is no text; a malformed or cut sequence reads as the
// replacement character.
function decode(buffer) {
    if (!(buffer instanceof ArrayBuffer))
        return ""
    const bytes = new Uint8Array(buffer)
    let text = ""
    let i = 0
    while (i < bytes.length) {
        const lead = bytes[i]
        const length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                     : lead >= 0xf0 && lead < 0xf5 ? 4 : 0
        let point = length === 1 ? lead : length === 0 ? -1 : lead & (0xff >> (length + 1))
        for (let k = 1; k < length && point >= 0; ++k) {
            const next = i + k < bytes.length ? bytes[i + k] : 0
            point = (next & 0xc0) === 0x80 ? (point << 6) | (next & 0x3f) : -1
        }
        const shortest = [0, 0, 0x80, 0x800, 0x10000][length]
        if (point < shortest || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
            text += "\ufffd"
            ++i
        } else {
            text += String.fromCodePoint(point)
            i += length
        }
    }
    return text
}
