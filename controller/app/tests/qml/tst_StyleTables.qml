import QtQuick
import QtTest
import vqkapp 1.0
import "qrc:/view/common/style"

// Every key of the three model styles as loaded, against the styles' tables.
TestCase {
    name: "StyleTables"

    Component { id: qk10; Model0000Style {} }
    Component { id: qk20; Model0001Style {} }
    Component { id: collab; Model0100Style {} }

    readonly property string back: "qrc:/images/back.svg"
    readonly property string collabBack: "qrc:/images/collab_svg/back_SVG/"
    readonly property var qk10Row: ["qrc:/images/back_home.svg"].concat(Array(6).fill(back))
    readonly property var qk20Row: ["qrc:/images/QK20_back.svg"].concat(Array(6).fill(back))
    readonly property var collabRow: [collabBack + "home_2.svg"].concat(
                                         Array(6).fill(collabBack + "back_1.svg"))

    // key, QK10, collaboration; the QK20 has the QK10's value unless qk20Differs says otherwise.
    readonly property var colours: [
        ["venderColor", "#00cfff", "#fff39f"],
        ["tabBackColor", "black", "#282412"],
        ["btnOnTextColor", "#00cfff", "#fff39f"],
        ["btnOfTextColor", "#808080", "#cccccc"],
        ["btnDisableTextColor", "#004a5e", "#615C3C"],
        ["btnBackColor", "#1a1a1a", "#4d4d4d"],
        ["btnBorderColor", "black", "#282412"],
        ["lowMeterColor", "#0074ff", "#bcb06d"],
        ["okMeterColor", "#00cfff", "#f9e573"],
        ["overMeterColor", "#ff00ff", "#ed1c24"],
        ["ofMeterColor", "black", "#282412"],
        ["qkLowMeterColor", "#33b2e5", "#bcb06d"],
        ["qkOkMeterColor", "#33b2e5", "#f9e573"],
        ["qkOverMeterColor", "#ff00ff", "#ed1c24"],
        ["titleBarBackColor", "#808080", "#6b675c"],
        ["titleBarPresetColor", "black", "#282412"],
        ["switchOnBackColor", "#00cfff", "#a5a250"],
        ["switchOfBackColor", "black", "#282412"],
        ["switchBorderColor", "black", "#282412"],
        ["faderBackColor", "black", "#282412"],
        ["textBoxBackColor", "black", "#282412"],
        ["functionBackColor", Qt.rgba(0, 0, 0, 0.2), Qt.rgba(78 / 255, 72 / 255, 60 / 255, 0.4)],
        ["functionBorderColor", Qt.rgba(0, 0, 0, 0.8), "#282412"],
        ["meterfuncBackColor", Qt.rgba(77 / 255, 77 / 255, 77 / 255, 0.6),
         Qt.rgba(40 / 255, 36 / 255, 18 / 255, 0.4)],
        ["okStrmMeterColor", "limegreen", "#f9e573"],
        ["disableStrmMeterColor", "darkolivegreen", "#847f41"],
        ["chatBackColor", "transparent", "#6b675c"],
        ["handleOnColor", "#00cfff", "#fff39f"],
        ["handleOnTextColor", "white", "#282412"],
        ["handleOfColor", "#808080", "#282412"],
        ["handleOfTextColor", "#1a1a1a", "#cccccc"],
        ["eqFillColor", "#00cfff", "#fff39f"],
        ["eqBackColor", "black", "#6b675c"],
        ["popupBackColor", "#808080", "#6b675c"],
        ["popupBorderColor", "black", "#282412"],
        ["editMenuOnColor", "#808080", "#6b675c"],
        ["editMenuOfColor", "black", "#282412"],
        ["qk3dPointHighlightColor", "#7bf5ef", "#f5ff33"],
        ["qk3dPointColor", "#146f96", "#7a801a"],
        ["qk3dBackGradient", Qt.rgba(20 / 255, 70 / 255, 110 / 255, 1),
         Qt.rgba(110 / 255, 20 / 255, 20 / 255, 1)],
        ["versionColor", "white", "#666666"],
    ]

    readonly property var values: [
        ["productID", ProductID.PID_QK10, ProductID.PID_QK10],
        ["modelName", "QK10", "QK10"],
        ["collabo", false, true],
        ["labelOpacity", 20, 20],
        ["lineOpacity", 0, 0],
        ["bkgMenuArray", ["Velmor"], ["Velmor", "Collab"]],
        ["bkgPathArray", qk10Row, qk10Row.concat(collabRow)],
        ["micEqBack", back, collabBack + "back_2_1.svg"],
        ["voiceChangerBack", back, collabBack + "back_2_1.svg"],
        ["gameFxSettingsBack", back, collabBack + "back_2_1.svg"],
        ["monitorEqBack", back, collabBack + "back_2_1.svg"],
        ["chatSpaceBack", back, collabBack + "back_2_2.svg"],
        ["gameFxEqBack", back, collabBack + "back_2_2.svg"],
        ["micEqBackArray", [back], [back, collabBack + "back_2_1.svg"]],
        ["voiceChangerBackArray", [back], [back, collabBack + "back_2_1.svg"]],
        ["gameFxSettingsBackArray", [back], [back, collabBack + "back_2_1.svg"]],
        ["gameFxEqBackArray", [back], [back, collabBack + "back_2_2.svg"]],
        ["chatSpaceBackArray", [back], [back, collabBack + "back_2_3.svg"]],
        ["scaleMenuArray", ["100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"],
         ["100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"]],
        ["scaleArray", [1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0],
         [1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0]],
        ["velmorLogoX", 128, 128],
        ["velmorLogoY", 127, 347],
        ["velmorLogoWidth", 368, 247],
        ["velmorLogoHeight", 45, 34],
        ["velmorVerX", 128, 125],
        ["velmorVerY", 408, 400],
        ["velmorVerSpacing", 7, 7],
        ["logoFilePath", "qrc:/images/logo_QK10.svg", "qrc:/images/logo_QK10.svg"],
        ["logoX", 176, 128],
        ["logoY", 488, 350],
        ["logoWidth", 209, 209],
        ["logoHeight", 27, 27],
        ["versionX", 408, 125],
        ["versionY", 476, 400],
        ["versionSpacing", 0, 0],
        ["home_gameFx_visible", true, true],
        ["home_voiceFx_visible", true, true],
        ["home_gameFx_title_X", 842, 842],
        ["home_gameFx_title_Y", 80, 80],
        ["home_gameFx_preset1Btn_X", 832, 832],
        ["home_gameFx_preset1Btn_Y", 114, 114],
        ["home_gameFx_preset2Btn_Y", 180, 180],
        ["home_gameFx_preset3Btn_Y", 248, 248],
        ["home_gameFx_preset1Name_X", 888, 888],
        ["home_gameFx_preset1Name_Y", 126, 126],
        ["home_gameFx_preset2Name_Y", 192, 192],
        ["home_gameFx_preset3Name_Y", 260, 260],
        ["home_gameFx_presetName_Width", 68, 68],
        ["home_voiceFx_title_X", 702, 702],
        ["home_voiceFx_title_Y", 80, 80],
        ["home_voiceFx_Button1_X", 697, 697],
        ["home_voiceFx_Button1_Y", 114, 114],
        ["home_voiceFx_Button2_Y", 180, 180],
        ["home_voiceFx_Button1Name_X", 751, 751],
        ["home_voiceFx_Button1Name_Y", 116, 116],
        ["home_voiceFx_Button2Name_Y", 192, 192],
        ["home_voiceFx_ButtonName_Width", 80, 80],
    ]

    readonly property var qk20Differs: ({
        productID: ProductID.PID_QK20,
        modelName: "QK20",
        bkgPathArray: qk20Row,
        logoFilePath: "qrc:/images/QK20_logo.svg",
        home_gameFx_preset1Name_X: 894,
        home_voiceFx_Button1Name_X: 758,
    })

    function rows(table) {
        let made = []
        for (const [key, qk10Value, collabValue] of table) {
            made.push({ tag: "QK10 " + key, style: qk10, key: key, expected: qk10Value })
            made.push({ tag: "QK20 " + key, style: qk20, key: key,
                        expected: key in qk20Differs ? qk20Differs[key] : qk10Value })
            made.push({ tag: "collaboration " + key, style: collab, key: key, expected: collabValue })
        }
        return made
    }

    function test_colour_data() { return rows(colours) }
    function test_colour(data) {
        const style = createTemporaryObject(data.style, this)
        verify(Qt.colorEqual(style[data.key], data.expected),
               data.key + " is " + style[data.key] + ", not " + data.expected)
    }

    function test_value_data() { return rows(values) }
    function test_value(data) {
        const style = createTemporaryObject(data.style, this)
        const value = style[data.key]
        if (Array.isArray(data.expected))
            compare(JSON.stringify(Array.from(value)), JSON.stringify(data.expected))
        else
            compare(value, data.expected)
    }

    // Every key of the styles is in one of the tables above.
    function test_everyKeyIsTabled() {
        const style = createTemporaryObject(qk10, this)
        let tabled = {}
        for (const row of colours.concat(values)) tabled[row[0]] = true
        for (const key in style) {
            if (typeof style[key] === "function" || key === "objectName") continue
            verify(key in tabled, key + " has no row")
        }
        compare(Object.keys(tabled).length, colours.length + values.length)
    }
}
