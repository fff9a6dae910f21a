.pragma library

// The application language for a system locale name such as "ja_JP": every
// English locale reads "en_US", every Chinese one "zh_CN", anything without
// a translation "en_US".
function fromLocale(name) {
    const locale = typeof name === "string" ? name : ""
    if (locale === "ja_JP")
        return "ja_JP"
    if (locale.startsWith("zh_"))
        return "zh_CN"
    return "en_US"
}
