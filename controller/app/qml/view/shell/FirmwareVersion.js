.pragma library

// Firmware version texts such as "V1.50a1", "V1.00.2" or "V1.10" as
// [major, minor, revision]. The first character is the version's prefix and
// is skipped. A part that is missing or not a plain decimal number reads 0,
// so a broken text never stops the start-up check. Without any "." the
// major runs to the end of the text.
function parse(text) {
    const version = typeof text === "string" ? text : ""
    const firstDot = version.indexOf(".")
    if (firstDot < 0)
        return [decimal(version.substring(1)), 0, 0]
    const major = decimal(version.substring(1, firstDot))
    const letter = version.slice(1).search(/[ab]/) + 1
    if (letter > 0) {
        const minor = letter > firstDot ? version.substring(firstDot + 1, letter) : ""
        return [major, decimal(minor), decimal(version.substring(letter + 1))]
    }
    const secondDot = version.indexOf(".", firstDot + 1)
    if (secondDot >= 0)
        return [major, decimal(version.substring(firstDot + 1, secondDot)),
                decimal(version.substring(secondDot + 1))]
    return [major, decimal(version.substring(firstDot + 1)), 0]
}

// Whether the version `fileParts` is above `deviceParts`, major first.
function isNewer(fileParts, deviceParts) {
    for (let i = 0; i < 3; ++i) {
        if (fileParts[i] !== deviceParts[i])
            return fileParts[i] > deviceParts[i]
    }
    return false
}

function decimal(text) {
    return /^[0-9]+$/.test(text) ? parseInt(text, 10) : 0
}
