import QtQuick
import QtTest
import "qrc:/QKApplication"
import "qrc:/view/common/style"

// The shared state's defaults, and its background rows as the styles publish
// them.
TestCase {
    name: "ApplicationState"

    Component { id: qk10; Model0000Style {} }
    Component { id: qk20; Model0001Style {} }
    Component { id: collab; Model0100Style {} }

    function test_defaults_data() {
        return [
            { tag: "currentLanguage", value: "" },
            { tag: "windowWidth", value: 960 },
            { tag: "windowHeight", value: 540 },
            { tag: "screenWidth", value: 0 },
            { tag: "screenHeight", value: 0 },
            { tag: "qkMeterWindowWidth", value: 102 },
            { tag: "qkMeterWindowHeight", value: 118 },
            { tag: "qk10MeterWindowHeight", value: 118 },
            { tag: "qk20MeterWindowHeight", value: 118 },
            { tag: "micSettingsPresetList", value: undefined },
            { tag: "micFxVoicePresetList", value: undefined },
            { tag: "micFxSePresetList", value: undefined },
            { tag: "micFxEchoPresetList", value: undefined },
            { tag: "gameVenderPresetList", value: undefined },
            { tag: "gameUserPresetList", value: undefined },
            { tag: "hpVenderPresetList", value: undefined },
            { tag: "hpUserPresetList", value: undefined },
            { tag: "micSettingsCurrentPreset", value: "" },
            { tag: "micEffectVo1CurrentPreset", value: "" },
            { tag: "micEffectVo2CurrentPreset", value: "" },
            { tag: "micEffectSeCurrentPreset", value: "" },
            { tag: "micEffectEchoCurrentPreset", value: "" },
            { tag: "gameFxCurrentPreset", value: "" },
            { tag: "gameFxEffect1Preset", value: "" },
            { tag: "gameFxEffect2Preset", value: "" },
            { tag: "gameFxEffect3Preset", value: "" },
            { tag: "hpMonitorCurrentPreset", value: "" },
            { tag: "blockAllCommand", value: false },
            { tag: "blockMicSettingsCommand", value: false },
            { tag: "blockMicEffectCommand", value: false },
            { tag: "blockGameEffectCommand", value: false },
            { tag: "blockHpMonitorCommand", value: false },
            { tag: "meterType", value: true },
            { tag: "micEffectOnf", value: true },
            { tag: "loadingPreset", value: false },
            { tag: "streamDeckConnected", value: false },
            { tag: "modelID", value: 0 },
            { tag: "specialSettingsValid", value: false },
        ]
    }

    function test_defaults(data) {
        verify(data.tag in QKApplication, data.tag + " is missing")
        compare(QKApplication[data.tag], data.value)
    }

    function test_backgroundRows() {
        const home = "qrc:/images/back_home.svg"
        const page = "qrc:/images/back.svg"
        const collabFolder = "qrc:/images/collab_svg/back_SVG/"
        compare(Array.from(QKApplication.bkgMenuArray), ["Velmor"])
        compare(Array.from(QKApplication.bkg01PathArray), [home].concat(Array(6).fill(page)))
        compare(Array.from(QKApplication.bkg02PathArray),
                ["qrc:/images/QK20_back.svg"].concat(Array(6).fill(page)))
        // The QK10 row first, as the collaboration style's popup arrays are indexed.
        compare(Array.from(QKApplication.bkgClMenuArray), ["Velmor", "Collab"])
        compare(Array.from(QKApplication.bkgClPathArray),
                [home].concat(Array(6).fill(page), [collabFolder + "home_2.svg"],
                              Array(6).fill(collabFolder + "back_1.svg")))
    }

    function test_theStylesPublishTheirRows_data() {
        return [
            { tag: "QK10", style: qk10, menu: "bkgMenuArray", paths: "bkg01PathArray" },
            { tag: "QK20", style: qk20, menu: "bkgMenuArray", paths: "bkg02PathArray" },
            { tag: "collaboration", style: collab, menu: "bkgClMenuArray", paths: "bkgClPathArray" },
        ]
    }

    function test_theStylesPublishTheirRows(data) {
        const style = createTemporaryObject(data.style, this)
        compare(Array.from(style.bkgMenuArray), Array.from(QKApplication[data.menu]))
        compare(Array.from(style.bkgPathArray), Array.from(QKApplication[data.paths]))
        // One popup background per choice.
        compare(style.micEqBackArray.length * 7, style.bkgPathArray.length)
        compare(style.chatSpaceBackArray.length, style.bkgMenuArray.length)
    }

    // Every image the styles name is in the resources and decodes.
    function test_everyImageTheStylesNameLoads_data() {
        let paths = {}
        for (const component of [qk10, qk20, collab]) {
            const style = createTemporaryObject(component, this)
            for (const key in style) {
                const value = style[key]
                for (const entry of Array.isArray(value) ? value : [value]) {
                    if (typeof entry === "string" && entry.startsWith("qrc:/images/"))
                        paths[entry] = true
                }
            }
        }
        return Object.keys(paths).map(path => ({ tag: path }))
    }

    function test_everyImageTheStylesNameLoads(data) {
        const image = createTemporaryQmlObject(
            "import QtQuick; Image { asynchronous: false; source: \"" + data.tag + "\" }", this)
        compare(image.status, Image.Ready)
        verify(image.implicitWidth > 0)
    }
}
