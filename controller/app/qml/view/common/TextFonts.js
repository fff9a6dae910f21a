.pragma library

// The application's text sizes by state name, and its font family by
// language.

const sizes = {
    "Regular10p": { pointSize: 10, bold: false },
    "Regular12p": { pointSize: 12, bold: false },
    "Regular14p": { pointSize: 14, bold: false },
    "Regular18p": { pointSize: 18, bold: false },
    "Regular21p": { pointSize: 21, bold: false },
    "Bold10p": { pointSize: 10, bold: true },
    "Bold12p": { pointSize: 12, bold: true },
    "Bold14p": { pointSize: 14, bold: true },
    "Bold18p": { pointSize: 18, bold: true },
    "Bold20p": { pointSize: 20, bold: true },
    "Bold24p": { pointSize: 24, bold: true }
}

const defaultState = "Regular12p"

function size(state) {
    return sizes[state] !== undefined ? sizes[state] : sizes[defaultState]
}

function family(language) {
    return language === "zh_CN" ? "Noto Sans SC" : "Noto Sans CJK jp"
}
