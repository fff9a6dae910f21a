import QtQuick
import QtTest
import "qrc:/view/shell/FirmwareVersion.js" as FirmwareVersion
import "qrc:/view/shell/SystemLanguage.js" as SystemLanguage

// The shell's pure helpers: the firmware version parser with its
// comparison, and the language chosen from the system locale.
TestCase {
    name: "ShellLibrary"

    function test_versionTexts_data() {
        return [
            { tag: "a beta letter", text: "V1.50a1", parts: [1, 50, 1] },
            { tag: "a b letter", text: "V2.03b12", parts: [2, 3, 12] },
            { tag: "two dots", text: "V1.00.2", parts: [1, 0, 2] },
            { tag: "one dot", text: "V1.10", parts: [1, 10, 0] },
            { tag: "no dot", text: "V1", parts: [1, 0, 0] },
            { tag: "empty", text: "", parts: [0, 0, 0] },
            { tag: "letters for numbers", text: "x.y", parts: [0, 0, 0] },
            { tag: "nothing after the letter", text: "V1.5a", parts: [1, 5, 0] },
            { tag: "a number with a sign", text: "V1.-2.3", parts: [1, 0, 3] },
            { tag: "not a text", text: undefined, parts: [0, 0, 0] }
        ]
    }

    function test_versionTexts(data) {
        compare(FirmwareVersion.parse(data.text), data.parts)
    }

    function test_newerVersions_data() {
        return [
            { tag: "a higher minor beats a revision", file: "V1.07", device: "V1.06.9", newer: true },
            { tag: "the same version", file: "V1.10", device: "V1.10.0", newer: false },
            { tag: "an older file", file: "V1.06.9", device: "V1.07", newer: false },
            { tag: "a higher major", file: "V2.00", device: "V1.99.99", newer: true },
            { tag: "a lower major", file: "V1.99.99", device: "V2.00", newer: false },
            { tag: "a higher revision", file: "V1.50a2", device: "V1.50a1", newer: true },
            { tag: "a broken device version", file: "V1.00", device: "", newer: true },
            { tag: "a broken file version", file: "", device: "V1.00", newer: false }
        ]
    }

    function test_newerVersions(data) {
        compare(FirmwareVersion.isNewer(FirmwareVersion.parse(data.file),
                                        FirmwareVersion.parse(data.device)), data.newer)
    }

    function test_localeLanguages_data() {
        return [
            { tag: "Japanese", locale: "ja_JP", language: "ja_JP" },
            { tag: "Taiwanese Chinese", locale: "zh_TW", language: "zh_CN" },
            { tag: "simplified Chinese", locale: "zh_CN", language: "zh_CN" },
            { tag: "American English", locale: "en_US", language: "en_US" },
            { tag: "British English", locale: "en_GB", language: "en_US" },
            { tag: "French", locale: "fr_FR", language: "en_US" },
            { tag: "a bare language code", locale: "ja", language: "en_US" },
            { tag: "empty", locale: "", language: "en_US" }
        ]
    }

    function test_localeLanguages(data) {
        compare(SystemLanguage.fromLocale(data.locale), data.language)
    }
}
