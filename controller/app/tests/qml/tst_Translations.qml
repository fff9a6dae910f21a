import QtQuick
import QtTest
import vxframework 1.0

// The translation files as the language selector installs them: switching
// the language retranslates each text once, an id used in several contexts
// reads the same in each, and an id without an entry shows itself.
TestCase {
    name: "Translations"

    VXLanguageSelector { id: selector }

    // Texts of several contexts, translated as their views translate them.
    Repeater {
        id: samples
        model: [
            ["NotConnectedView", "12000000"],
            ["ContentView", "15100000"],
            ["EQGraph", "15100000"],
            ["PresetListActions", "15100000"],
            ["PresetListActions", "15300010"],
            ["SettingsHardware", "72400000"],
            ["VoiceChangerFx2", "41222002"],
            ["ContentView", "99999999"],
        ]
        delegate: Text {
            required property var modelData
            property int changes: 0
            text: qsTranslate(modelData[0], modelData[1])
            onTextChanged: ++changes
        }
    }

    function texts() {
        let read = []
        for (let i = 0; i < samples.count; ++i) read.push(samples.itemAt(i).text)
        return read
    }

    function switchTo(language) {
        for (let i = 0; i < samples.count; ++i) samples.itemAt(i).changes = 0
        selector.currentLanguage = language
        compare(selector.currentLanguage, language)
    }

    function init() {
        selector.currentLanguage = "en_US"
    }

    function test_switchingRetranslatesEachTextOnce() {
        compare(texts(), [
            "Connect your device",
            "You cannot undo this operation.",
            "You cannot undo this operation.",
            "You cannot undo this operation.",
            "Failed to write to the file\nSpecify a different folder",
            "Updates the unit firmware.",
            "Modifies the amount (depth) of volume level change.",
            "99999999",
        ])
        switchTo("ja_JP")
        compare(texts(), [
            "機器を接続してください",
            "この操作は元に戻せません。",
            "この操作は元に戻せません。",
            "この操作は元に戻せません。",
            "ファイルに書き込めませんでした\n別のフォルダーを指定してください",
            "本体のファームウェアをアップデートします。",
            "音量レベルが変化する量（深さ）を変えます。",
            "99999999",
        ])
        for (let i = 0; i < samples.count - 1; ++i) compare(samples.itemAt(i).changes, 1, texts()[i])
        switchTo("zh_CN")
        compare(texts(), [
            "请连接您的设备",
            "此操作无法撤销。",
            "此操作无法撤销。",
            "此操作无法撤销。",
            "无法写入文件\n请指定其他文件夹",
            "更新本机固件。",
            "改变音量电平变化的幅度（深度）。",
            "99999999",
        ])
        for (let i = 0; i < samples.count - 1; ++i) compare(samples.itemAt(i).changes, 1, texts()[i])
        compare(samples.itemAt(samples.count - 1).changes, 0)
    }

    function test_oneIdReadsTheSameInEveryContext_data() {
        return [{ tag: "en_US" }, { tag: "ja_JP" }, { tag: "zh_CN" }]
    }

    function test_oneIdReadsTheSameInEveryContext(data) {
        switchTo(data.tag)
        const inContentView = qsTranslate("ContentView", "15100000")
        verify(inContentView !== "15100000")
        compare(qsTranslate("EQGraph", "15100000"), inContentView)
        compare(qsTranslate("PresetListActions", "15100000"), inContentView)
        compare(qsTranslate("GmBasePopup", "15100000"), inContentView)
    }

    function test_anIdWithoutAnEntryShowsTheId_data() {
        return [
            { tag: "unknown id", context: "ContentView", id: "99999999" },
            { tag: "an id of another context", context: "ContentView", id: "72400000" },
            { tag: "a context without entries", context: "tst_Translations", id: "15100000" },
        ]
    }

    function test_anIdWithoutAnEntryShowsTheId(data) {
        for (const language of ["en_US", "ja_JP", "zh_CN"]) {
            switchTo(language)
            compare(qsTranslate(data.context, data.id), data.id, language)
        }
    }

    function test_anUnofferedLanguageSelectsEnglish() {
        switchTo("ja_JP")
        selector.currentLanguage = "fr_FR"
        compare(selector.currentLanguage, "en_US")
        compare(samples.itemAt(0).text, "Connect your device")
    }
}
