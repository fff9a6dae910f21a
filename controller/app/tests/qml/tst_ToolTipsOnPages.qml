import QtQuick
import QtQuick.Templates as T
import QtTest
import qktest 1.0
import "PageItems.js" as PageItems
import "qrc:/view/common/TipPlacement.js" as TipPlacement

// Every tool tip of every page, hovered as a user does on each model: it
// opens inside the window and covers neither what it describes nor the
// texts and controls around it.
ShellTestCase {
    name: "ToolTipsOnPages"

    function rectOf(item) {
        return item.mapToItem(null, 0, 0, item.width, item.height)
    }

    // The shown items that carry a tool tip, with the tip.
    function tipped(item, found) {
        if (!item.visible || item.opacity === 0)
            return found
        if (typeof item.toolTipText === "string" && item.toolTipText !== "" && item.toolTipOn !== false) {
            const tip = findChild(item, "toolTip")
            if (tip && !found.some(entry => entry.tip === tip))
                found.push({ item: item, tip: tip })
        }
        for (let i = 0; i < item.children.length; ++i)
            tipped(item.children[i], found)
        return found
    }

    function test_everyTipKeepsClear_data() {
        return ["QK10", "QK20", "QK10 collaboration"].map(mixer => ({ tag: mixer, mixer: mixer }))
    }

    function test_everyTipKeepsClear(data) {
        connect(data.mixer)
        const overlay = shell.contentItem.T.Overlay.overlay
        const found = []
        let shown = 0
        for (let page = 0; page <= 6; ++page) {
            shell.selectPage(page)
            hideGuide()
            waitForRendering(shell.contentItem)
            for (const entry of tipped(shell.contentItem, [])) {
                entry.tip.delay = 0
                mouseMove(shell.contentItem, 2, 2)
                mouseMove(entry.item, entry.item.width / 2, entry.item.height / 2)
                // A text under another hover area shows no tip; it has none
                // to place.
                if (!becomesTrueWithin(() => entry.tip.opened, 1000))
                    continue
                ++shown
                const tip = rectOf(entry.tip.background)
                const what = "page " + page + ", \"" + entry.tip.text + "\" at " + tip
                if (tip.x < 0 || tip.y < 0 || tip.x + tip.width > shell.width || tip.y + tip.height > shell.height)
                    found.push(what + ": outside the window")
                const covered = TipPlacement.neighbours(entry.item, overlay).concat([rectOf(entry.item)])
                                .filter(r => PageItems.intersects(tip, r))
                if (covered.length > 0)
                    found.push(what + ": covers " + covered.map(r => r.x + "," + r.y + " " + r.width + "x" + r.height))
            }
            if (page === 6)
                QKTestRig.saveScreenshot(shell, "tool_tip_" + data.mixer.replace(" ", "_") + "_settings")
        }
        mouseMove(shell.contentItem, 2, 2)
        verify(shown > 10, shown + " tips shown")
        found.forEach(offence => console.warn(offence))
        compare(found.length, 0, "offences, listed above")
    }

    function becomesTrueWithin(condition, timeout) {
        for (let waited = 0; waited < timeout; waited += 50) {
            if (condition())
                return true
            wait(50)
        }
        return condition()
    }
}
