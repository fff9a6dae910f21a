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
