import QtQuick
import QtTest
import qktest 1.0
import "PageItems.js" as PageItems

// The operation guide over the real pages, on each model, in one language:
// every tag sits on what it explains (it touches one of its outlines) and
// covers no text of the page, heading, label or caption, nor a control other
// than those it outlines. One file a language keeps each run short.
ShellTestCase {
    required property string language

    // The gap between two rectangles, 0 when they touch or overlap.
    function gap(a, b) {
        const dx = Math.max(b.x - (a.x + a.width), a.x - (b.x + b.width), 0)
        const dy = Math.max(b.y - (a.y + a.height), a.y - (b.y + b.height), 0)
        return Math.max(dx, dy)
    }

    // A control the tag outlines: it meets one of the outlines, or a part
    // of what lies within one (the scroll bar of an outlined list).
    function outlines(control, frames) {
        const rect = control.mapToItem(null, 0, 0, control.width, control.height)
        if (frames.some(frame => PageItems.intersects(frame, rect)))
            return true
        for (let p = control.parent; p; p = p.parent) {
            const r = p.mapToItem(null, 0, 0, p.width, p.height)
            if (frames.some(f => r.x >= f.x - 2 && r.y >= f.y - 2 && r.x + r.width <= f.x + f.width + 2
                                 && r.y + r.height <= f.y + f.height + 2))
                return true
        }
        return false
    }

    function test_tagsSitOnTheirControls_data() {
        const rows = []
        for (const mixer of ["QK10", "QK20", "QK10 collaboration"])
            rows.push({ tag: mixer + ", " + language, mixer: mixer, language: language })
        return rows
    }

    function test_tagsSitOnTheirControls(data) {
        connect(data.mixer)
        shell.settingsView.currentLanguage = data.language
        const guide = guideView()
        verify(guide)
        const found = []
        for (let page = 0; page <= 5; ++page) {
            shell.selectPage(page)
            shell.guideButton.checked = true
            tryCompare(guide, "opacity", 1, 5000)
            waitForRendering(shell.contentItem)
            const layer = guide.layers[page]
            const pageItems = PageItems.shown(shell.guideButton.parent, guide, shell.width * shell.height, [])
            for (let i = 0; i < layer.tagItems.count; ++i) {
                const tag = layer.tagItems.itemAt(i)
                const rect = tag.mapToItem(null, 0, 0, tag.width, tag.height)
                const row = layer.tags[i]
                const what = "page " + page + ", tag " + row.number + " at " + rect
                const frames = row.frames.map(f => layer.mapToItem(null, f[0], f[1], f[2], f[3]))
                if (!frames.some(frame => gap(rect, frame) <= 12))
                    found.push(what + ": away from its outlines")
                for (const item of pageItems) {
                    const outlined = item.control && outlines(item.item, frames)
                    if (!outlined && PageItems.intersects(rect, item.rect))
                        found.push(what + ": covers " + item.what + " at " + item.rect)
                }
            }
            QKTestRig.saveScreenshot(shell, "guide_" + data.mixer.replace(" ", "_") + "_" + data.language
                                            + "_page" + page)
            hideGuide()
        }
        shell.settingsView.currentLanguage = "en_US"
        found.forEach(offence => console.warn(offence))
        compare(found.length, 0, "offences, listed above")
    }
}
