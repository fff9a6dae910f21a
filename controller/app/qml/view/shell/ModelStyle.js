.pragma library

// What a model id answer makes of the connected mixer: its style file, the
// model number the Stream Deck is told, and the background it shows: a
// fixed one, the collaboration key's (collaboration) or the standard key's
// (neither). Unknown answers announce no model.
const styleFolder = "qrc:/view/common/style/"
const collaborationHome = "qrc:/images/collab_svg/back_SVG/home_2.svg"

function choose(data, isQK20, collaborationBackground) {
    const qk10 = styleFolder + "Model0000Style.qml"
    const qk20 = styleFolder + "Model0001Style.qml"
    if (data === 0)
        return isQK20 ? { style: qk20, model: 2, background: "qrc:/images/QK20_back.svg" }
                      : { style: qk10, model: 1, background: "qrc:/images/back_home.svg" }
    if (data === 1 || data === 2) {
        if (isQK20)
            return { style: qk20, model: 4, collaboration: true }
        const style = collaborationBackground === collaborationHome ? styleFolder + "Model0100Style.qml" : qk10
        return { style: style, model: 3, collaboration: true }
    }
    return { style: qk10, model: -1 }
}
