pragma Singleton
import QtQuick

// The state the shell, the pages, the common controls and the Stream Deck
// connection share; data only.
QtObject {
    property string currentLanguage: ""

    property real windowWidth: 960
    // The scale the main window shows its pages at: sharp images decode at it.
    property real windowScale: 1.0
    property real windowHeight: 540
    property real screenWidth: 0
    property real screenHeight: 0

    property real qkMeterWindowWidth: 102
    property real qkMeterWindowHeight: 118
    property real qk10MeterWindowHeight: 118
    property real qk20MeterWindowHeight: 118

    // Published by the views for the Stream Deck; entries carry the preset
    // name as `key`.
    property var micSettingsPresetList
    property var micFxVoicePresetList
    property var micFxSePresetList
    property var micFxEchoPresetList
    property var gameVenderPresetList
    property var gameUserPresetList
    property var hpVenderPresetList
    property var hpUserPresetList

    property string micSettingsCurrentPreset: ""
    property string micEffectVo1CurrentPreset: ""
    property string micEffectVo2CurrentPreset: ""
    property string micEffectSeCurrentPreset: ""
    property string micEffectEchoCurrentPreset: ""
    property string gameFxCurrentPreset: ""
    property string gameFxEffect1Preset: ""
    property string gameFxEffect2Preset: ""
    property string gameFxEffect3Preset: ""
    property string hpMonitorCurrentPreset: ""

    property bool blockAllCommand: false
    property bool blockMicSettingsCommand: false
    property bool blockMicEffectCommand: false
    property bool blockGameEffectCommand: false
    property bool blockHpMonitorCommand: false

    property bool meterType: true
    property bool micEffectOnf: true
    property bool loadingPreset: false
    property bool streamDeckConnected: false
    property int modelID: 0
    property bool specialSettingsValid: false

    // Background rows: the home page's image, then pages 1 to 6.
    property var bkgMenuArray: ["Velmor"]
    property var bkg01PathArray: ["qrc:/images/back_home.svg"].concat(
                                     Array(6).fill("qrc:/images/back.svg"))
    property var bkg02PathArray: ["qrc:/images/QK20_back.svg"].concat(
                                     Array(6).fill("qrc:/images/back.svg"))
    // The QK10 row first, then the collaboration row: the order the
    // collaboration style's per-row popup arrays are indexed in, so the
    // settings view and the shell read one order.
    property var bkgClMenuArray: ["Velmor", "Collab"]
    property var bkgClPathArray: bkg01PathArray.concat(
                                     ["qrc:/images/collab_svg/back_SVG/home_2.svg"],
                                     Array(6).fill("qrc:/images/collab_svg/back_SVG/back_1.svg"))
}
