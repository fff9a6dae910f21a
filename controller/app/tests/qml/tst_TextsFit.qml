import QtQuick
import QtTest
import qktest 1.0
import "qrc:/QKApplication"
import "PageItems.js" as PageItems

// Every text the shell's pages show, on each model and in each language:
// none is elided (unless its tool tip shows it whole), none that wraps
// breaks inside a word (the rule the tour's texts command applies too,
// QKTestRig.textsThatDoNotFit), and none runs into another text or under a
// control that is not its own. The pictures are left for the eye.
ShellTestCase {
    name: "TextsFit"

    function holds(outer, inner) {
        return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width
               && outer.y + outer.height >= inner.y + inner.height
    }

    function isAncestor(item, of) {
        for (let p = of.parent; p; p = p.parent) {
            if (p === item)
                return true
        }
        return false
    }

    // More than a line's leading apart: rectangles of letters that share
    // over 2 pixels each way.
    function meet(a, b) {
        const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)
        const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y)
        return w > 2 && h > 2
    }

    // Texts whose letters meet another text's or a control that neither
    // holds the text (its button, the row it labels) nor lies within it.
    function overlaps(root) {
        const items = PageItems.shown(root, null, shell.width * shell.height, [])
        const found = []
        items.forEach((text, i) => {
            if (text.control)
                return
            items.forEach((other, j) => {
                if (i === j || (!other.control && j < i) || isAncestor(other.item, text.item)
                        || isAncestor(text.item, other.item) || !meet(text.rect, other.rect))
                    return
                if (other.control && holds(other.rect, text.rect))
                    return
                found.push(text.what + " at " + text.rect + " meets " + other.what + " at " + other.rect)
            })
        })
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
            hideGuide()
            waitForRendering(shell.contentItem)
            QKTestRig.saveScreenshot(shell, "texts_" + data.mixer.replace(" ", "_") + "_" + data.language + "_page" + page)
            for (const offence of [...QKTestRig.textsThatDoNotFit(shell.contentItem), ...overlaps(shell.contentItem)])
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
            hideGuide()
            entry.open()
            const editor = entry.editor()
            tryVerify(() => editor.opened, 5000, "the editor of page " + entry.page)
            waitForRendering(shell.contentItem)
            QKTestRig.saveScreenshot(shell, "texts_" + data.mixer.replace(" ", "_") + "_" + data.language
                                            + "_editor" + entry.page)
            for (const offence of [...QKTestRig.textsThatDoNotFit(editor.contentItem), ...overlaps(editor.contentItem)])
                found.push("editor of page " + entry.page + ": " + offence)
            editor.close()
            tryVerify(() => !editor.visible, 5000)
        }
        shell.settingsView.currentLanguage = "en_US"
        // Listed one a line: a single long failure message overruns the
        // test log's buffer.
        found.forEach(offence => console.warn(offence))
        compare(found.length, 0, "offences, listed above")
    }
}
