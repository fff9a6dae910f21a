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

// The text of UTF-8 bytes (an ArrayBuffer, as a byte array reaches QML);
// bytes that form no character read as the replacement character, anything
// that is not a buffer as the empty text.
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
        let code = length === 1 ? lead : length === 2 ? lead & 0x1f : length === 3 ? lead & 0x0f : lead & 0x07
        let n = 1
        while (length > 1 && n < length && i + n < bytes.length && (bytes[i + n] & 0xc0) === 0x80) {
            code = (code << 6) | (bytes[i + n] & 0x3f)
            ++n
        }
        const minimum = [0, 0, 0x80, 0x800, 0x10000][length]
        if (length === 0 || n < length || code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            text += "\ufffd"
            i += Math.max(1, length === 0 ? 1 : n)
            continue
        }
        text += String.fromCodePoint(code)
        i += length
    }
    return text
}
