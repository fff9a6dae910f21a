import QtQuick
import QtTest
import qktest 1.0
import "PageItems.js" as PageItems
import "qrc:/view/common"

// A tool tip opens beside what it describes, inside the window, clear of
// the label it belongs to and of the neighbouring controls where there is
// room: above by default, elsewhere when a neighbour is in the way.
Item {
    id: page
    width: 480
    height: 300

    Component {
        id: labelComponent
        GmToolTipText { width: 120; height: 30; color: "white"; text: "label" }
    }
    Component {
        id: buttonComponent
        GmPushButton { text: "neighbour" }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    TestCase {
        name: "ToolTipPlacement"
        when: windowShown

        function rectOf(item) {
            return item.mapToItem(page, 0, 0, item.width, item.height)
        }

        function test_theTipKeepsClear_data() {
            const longTip = "x ".repeat(80)
            return [
                { tag: "nothing around: above, centred", at: [180, 130], tip: "a tip about the label",
                  neighbours: [], side: "above" },
                { tag: "a button above: below", at: [180, 130], tip: "a tip about the label",
                  neighbours: [[160, 84, 160, 40]], side: "below" },
                { tag: "rows above and below taken: beside", at: [180, 130], tip: "a tip",
                  neighbours: [[0, 80, 480, 46], [0, 164, 480, 46]], side: "beside" },
                { tag: "at the window's top: below", at: [180, 2], tip: "a tip about the label",
                  neighbours: [], side: "below" },
                { tag: "a long tip with a button above", at: [180, 130], tip: longTip,
                  neighbours: [[100, 84, 280, 40]], side: "below" },
                { tag: "a button over the centre: anywhere clear", at: [180, 130], tip: "a tip",
                  neighbours: [[200, 84, 80, 40]], side: "" },
            ]
        }

        function test_theTipKeepsClear(data) {
            const label = createTemporaryObject(labelComponent, page,
                                                { x: data.at[0], y: data.at[1], toolTipText: data.tip })
            const neighbours = data.neighbours.map(r => createTemporaryObject(buttonComponent, page,
                                                   { x: r[0], y: r[1], width: r[2], height: r[3] }))
            const toolTip = findChild(label, "toolTip")
            mouseMove(page, 1, 299)
            mouseMove(label, 60, 15)
            tryVerify(() => toolTip.opened, 5000)
            const tip = rectOf(toolTip.background)
            const place = rectOf(label)
            verify(tip.x >= 0 && tip.y >= 0 && tip.x + tip.width <= page.width
                   && tip.y + tip.height <= page.height, "inside the window: " + tip)
            verify(!PageItems.intersects(tip, place), "clear of its label: " + tip)
            for (const neighbour of neighbours)
                verify(!PageItems.intersects(tip, rectOf(neighbour)), "clear of " + rectOf(neighbour) + ": " + tip)
            if (data.side === "above")
                verify(tip.y + tip.height <= place.y, "above: " + tip)
            else if (data.side === "below")
                verify(tip.y >= place.y + place.height, "below: " + tip)
            else if (data.side === "beside")
                verify(tip.x >= place.x + place.width || tip.x + tip.width <= place.x, "beside: " + tip)
            if (data.neighbours.length === 0)
                compare(tip.x, place.x + label.placedX, "where the label wants it")
            QKTestRig.saveScreenshot(page, "tool_tip_" + data.tag.replace(/[^a-z]+/g, "_"))
            mouseMove(page, 1, 299)
            tryVerify(() => !toolTip.visible, 5000)
        }
    }
}
