import QtQuick
import QtTest
import qktest 1.0
import "qrc:/QKApplication"

// Every text the shell's pages show, on each model and in each language:
// none is elided (unless its tool tip shows it whole), and none that wraps
// breaks inside a word. A text's implicit width is what it needs on one
// line. The pictures are left for the eye.
ShellTestCase {
    name: "TextsFit"

    TextMetrics { id: metrics }

    // A word of a wrapped text that its box cannot hold is broken inside.
    function wordTooWide(item) {
        if (item.wrapMode !== Text.Wrap && item.wrapMode !== Text.WordWrap)
            return false
        metrics.font = item.font
        const room = item.width - item.leftPadding - item.rightPadding
        return item.text.split(/\s+/).some(word => {
            metrics.text = word
            return metrics.advanceWidth > room + 0.5
        })
    }

    // What the offending texts are, for the message: a line per text.
    function offences(item, found) {
        if (!item.visible || item.opacity === 0)
            return found
        if (item.text !== undefined && item.truncated !== undefined && typeof item.text === "string"
                && item.text !== "") {
            // A one-line preset name too long for its place shows whole in
            // its tool tip.
            const toolTipped = item.toolTipText === item.text && item.toolTipOn !== false
                               && item.wrapMode === Text.NoWrap
            if (item.truncated && !toolTipped)
                found.push("elided: \"" + item.text + "\" (" + item.width + " of " + item.implicitWidth + ")")
            else if (item.lineCount > 1 && (item.wrapMode === Text.WrapAnywhere || wordTooWide(item)))
                found.push("wrapped inside a word: \"" + item.text + "\"")
        }
        for (let i = 0; i < item.children.length; ++i)
            offences(item.children[i], found)
        return found
    }

    function test_everyPagesTextsFit_data() {
        const rows = []
        for (const mixer of ["QK10", "QK20", "QK10 collaboration"])
            for (const language of ["en_US", "ja_JP", "zh_CN"])
                rows.push({ tag: mixer + ", " + language, mixer: mixer, language: language })
        return rows
    }

    function test_everyPagesTextsFit(data) {
        connect(data.mixer)
        shell.settingsView.currentLanguage = data.language
        compare(QKApplication.currentLanguage, data.language)
        const found = []
        for (let page = 0; page <= 6; ++page) {
            shell.selectPage(page)
            shell.guideButton.checked = false
            waitForRendering(shell.contentItem)
            QKTestRig.saveScreenshot(shell, "texts_" + data.mixer.replace(" ", "_") + "_" + data.language + "_page" + page)
            for (const offence of offences(shell.contentItem, []))
                found.push("page " + page + ": " + offence)
        }
        // The pages' editors, opened as their EDIT buttons open them.
        const editors = [
            { page: 1, open: () => shell.micSettingView.openEditor(), editor: () => shell.micSettingView.editor },
            { page: 2, open: () => shell.micFxView.openEditor(0), editor: () => shell.micFxView.editor1 },
            { page: 3, open: () => shell.gameFxView.openEditor(false), editor: () => shell.gameFxView.editor },
            { page: 4, open: () => shell.headPhoneMonitorView.openEditor(false),
              editor: () => shell.headPhoneMonitorView.editor },
        ]
        for (const entry of editors) {
            shell.selectPage(entry.page)
            shell.guideButton.checked = false
            entry.open()
            const editor = entry.editor()
            tryVerify(() => editor.opened, 5000, "the editor of page " + entry.page)
            waitForRendering(shell.contentItem)
            QKTestRig.saveScreenshot(shell, "texts_" + data.mixer.replace(" ", "_") + "_" + data.language
                                            + "_editor" + entry.page)
            for (const offence of offences(editor.contentItem, []))
                found.push("editor of page " + entry.page + ": " + offence)
            editor.close()
            tryVerify(() => !editor.visible, 5000)
        }
        shell.settingsView.currentLanguage = "en_US"
        compare(found, [], found.join("\n"))
    }
}
