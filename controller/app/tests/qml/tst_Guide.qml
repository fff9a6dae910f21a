import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view/common"
import "qrc:/view/guide"

// The operation guide on the display: every page's tags per model (number
// and text id, each text read in its page's translation context, all inside
// the window), the guide's titles, and the button that switches it on and
// off with the cover's fade and shrink.
Item {
    id: page
    width: 960
    height: 540

    readonly property int qk10: ProductID.PID_QK10
    readonly property int qk20: ProductID.PID_QK20

    VXLanguageSelector { id: selector }

    Image {
        id: background
        anchors.fill: parent
        source: "qrc:/images/back_home.svg"
    }

    Component { id: homeGuide; HomeGuide {} }
    Component { id: micSettingsGuide; MicSettingsGuide {} }
    Component { id: micFxGuide; MicFxGuide {} }
    Component { id: gameFxGuide; GameFxGuide {} }
    Component { id: headPhoneMonitorGuide; HeadPhoneMonitorGuide {} }
    Component { id: streamOutputMixerGuide; StreamOutputMixerGuide {} }
    Component { id: guideViewComponent; GmGuideView {} }
    Component { id: guideButtonComponent; GmGuideButton {} }
    Component { id: tagComponent; TagLabel { number: 1; text: "Mic adjustments" } }

    TestCase {
        name: "Guide"
        when: windowShown

        function init() {
            selector.currentLanguage = "en_US"
            background.source = "qrc:/images/back_home.svg"
        }

        function inWindow(x, y, width, height) {
            return x >= 0 && y >= 0 && x + width <= page.width && y + height <= page.height
        }

        function near(color, expected) {
            const c = Qt.color(expected)
            return Math.abs(color.r - c.r) < 0.03 && Math.abs(color.g - c.g) < 0.03
                && Math.abs(color.b - c.b) < 0.03
        }

        // Waits until the display shows the colour at the item's point.
        function shows(item, x, y, color, what) {
            tryVerify(() => near(QKTestRig.serverPixel(item, x, y), color), 5000,
                      what + ": " + QKTestRig.serverPixel(item, x, y))
        }

        // [number, text id] per tag, a third element "number only" for a tag
        // shown without its text.
        function test_tagTables_data() {
            const homeMenu = [[1, "13210001"], [2, "13210002"], [3, "13210003"], [4, "13210004"],
                              [5, "13210005"], [6, "13210006"], [7, "13210007"]]
            return [
                { tag: "home QK10", layer: homeGuide, context: "HomeGuide", model: qk10,
                  tags: homeMenu.concat([[2, "13210011"], [3, "13210008", "number only"],
                                         [1, "13210009"], [4, "13210004"]]) },
                { tag: "home QK20", layer: homeGuide, context: "HomeGuide", model: qk20,
                  tags: homeMenu.concat([[2, "13210012"], [3, "13210008"], [1, "13210009"],
                                         [8, "13210013"]]) },
                { tag: "microphone settings QK10", layer: micSettingsGuide, context: "MicSettingsGuide",
                  model: qk10, tags: [[1, "13220001"], [2, "13220002"], [3, "13220003"],
                                      [4, "13220004"], [5, "13220005"]] },
                { tag: "microphone settings QK20", layer: micSettingsGuide, context: "MicSettingsGuide",
                  model: qk20, tags: [[1, "13220001"], [2, "13220002"], [3, "13220003"],
                                      [4, "13220004"], [5, "13220005"]] },
                { tag: "microphone effects QK10", layer: micFxGuide, context: "MicFxGuide", model: qk10,
                  tags: [[1, "13230001"], [2, "13230002"], [3, "13230003"], [4, "13230004"],
                         [5, "13230005"], [6, "13230009"]] },
                { tag: "microphone effects QK20", layer: micFxGuide, context: "MicFxGuide", model: qk20,
                  tags: [[1, "13230002"], [2, "13230007"], [3, "13230003"], [4, "13230004"],
                         [5, "13230005"], [6, "13230006"], [7, "13230008"], [8, "13230009"]] },
                { tag: "game effects QK10", layer: gameFxGuide, context: "GameFxGuide", model: qk10,
                  tags: [[1, "13240001"], [2, "13240002"], [3, "13240003"], [4, "13240004"]] },
                { tag: "game effects QK20", layer: gameFxGuide, context: "GameFxGuide", model: qk20,
                  tags: [[1, "13240005"], [2, "13240002"], [3, "13240003"], [4, "13240004"]] },
                { tag: "headphone monitor QK10", layer: headPhoneMonitorGuide,
                  context: "HeadPhoneMonitorGuide", model: qk10,
                  tags: [[1, "13250001"], [2, "13250002"], [3, "13250003"], [4, "13250004"],
                         [5, "13250005"]] },
                { tag: "headphone monitor QK20", layer: headPhoneMonitorGuide,
                  context: "HeadPhoneMonitorGuide", model: qk20,
                  tags: [[1, "13250002"], [2, "13250003"], [3, "13250004"], [4, "13250005"]] },
                { tag: "stream output mixer QK10", layer: streamOutputMixerGuide,
                  context: "StreamOutputMixerGuide", model: qk10,
                  tags: [[1, "13260001"], [2, "13260002"], [3, "13260003"], [4, "13260004"],
                         [5, "13260005"]] },
                { tag: "stream output mixer QK20", layer: streamOutputMixerGuide,
                  context: "StreamOutputMixerGuide", model: qk20,
                  tags: [[1, "13260006"], [2, "13260001"], [3, "13260002"], [4, "13260003"],
                         [5, "13260005"]] }
            ]
        }

        function test_tagTables(data) {
            const layer = createTemporaryObject(data.layer, page, { productID: data.model })
            compare(layer.tags.map(row => row.numberOnly ? [row.number, row.textId, "number only"]
                                                         : [row.number, row.textId]), data.tags)
            const items = layer.tagItems
            compare(items.count, data.tags.length)
            for (let i = 0; i < items.count; ++i) {
                const tag = items.itemAt(i)
                const [number, textId] = data.tags[i]
                compare(tag.number, number)
                compare(tag.numberOnly, data.tags[i].length === 3)
                compare(tag.text, qsTranslate(data.context, textId), textId)
                verify(tag.text !== textId, textId + " is translated in " + data.context)
                verify(inWindow(tag.x, tag.y, tag.width, tag.height), "tag " + number + " in the window")
            }
            for (const frame of layer.frames)
                verify(inWindow(frame[0], frame[1], frame[2], frame[3]), "frame " + frame + " in the window")
            verify(layer.frames.length >= data.tags.length, "every tag outlines what it explains")
            verify(QKTestRig.saveScreenshot(layer, "guide-" + data.tag.replace(/ /g, "-")) !== "")
        }

        function test_textsFollowTheLanguage() {
            const layer = createTemporaryObject(homeGuide, page, { productID: qk10 })
            selector.currentLanguage = "ja_JP"
            compare(layer.tagItems.itemAt(0).text, qsTranslate("HomeGuide", "13210001"))
            verify(layer.tagItems.itemAt(0).text !== "Mic adjustments")
            selector.currentLanguage = "en_US"
            compare(layer.tagItems.itemAt(0).text, "Mic adjustments")
        }

        function test_tagLabelSizes_data() {
            return [
                { tag: "default", properties: {}, width: 30 + 4 + 254, height: 38 },
                { tag: "wide", properties: { wide: 2 }, width: 30 + 4 + 254, height: 57 },
                { tag: "narrow", properties: { labelWidth: 120 }, width: 30 + 4 + 120, height: 38 },
                { tag: "number only", properties: { numberOnly: true, wide: 2 }, width: 30, height: 30 }
            ]
        }

        function test_tagLabelSizes(data) {
            const tag = createTemporaryObject(tagComponent, page, data.properties)
            compare(tag.width, data.width)
            compare(tag.height, data.height)
        }

        function test_titles_data() {
            return [
                { tag: "home", page: 0, title: "Operation Guide:Home screen layout" },
                { tag: "microphone settings", page: 1, title: "Operation Guide:Mic settings" },
                { tag: "microphone effects", page: 2, title: "Operation Guide:Mic Effect settings" },
                { tag: "game effects", page: 3, title: "Operation Guide:Game Effect settings" },
                { tag: "headphone monitor", page: 4, title: "Operation Guide:HeadPhone Monitor settings" },
                { tag: "stream output", page: 5, title: "Operation Guide:Streaming Audio Output settings" },
                { tag: "settings", page: 6, title: "Operation Guide:" }
            ]
        }

        function test_titles(data) {
            const guide = showGuide(qk10)
            guide.pageIndex = data.page
            guide.button.checked = true
            tryCompare(guide, "visible", true, 5000)
            compare(guide.title, data.title)
            let shown = []
            for (let i = 0; i < guide.layers.length; ++i)
                shown.push(guide.layers[i].visible)
            compare(shown, [0, 1, 2, 3, 4, 5].map(i => i === data.page))
        }

        function showGuide(productID) {
            const guide = createTemporaryObject(guideViewComponent, page)
            const button = createTemporaryObject(guideButtonComponent, page)
            guide.button = button
            for (let i = 0; i < guide.layers.length; ++i)
                guide.layers[i].productID = productID
            return guide
        }

        function test_buttonSwitchesTheGuideOnAndTheCoverOff() {
            const guide = showGuide(qk10)
            const button = guide.button
            compare(button.x, 920)
            compare(button.y, 10)
            verify(!guide.visible)
            shows(button, 6, 15, "#cccccc", "grey while off")

            mouseClick(button, 15, 15)
            verify(button.checked)
            compare(guide.state, "GUIDE_ON")
            compare(guide.transform[0].xScale, 1, "fades in at full size")
            tryCompare(guide, "opacity", 1, 5000)
            shows(button, 6, 15, "#6FC23A", "green while on")
            shows(guide, 170, 5, "#7ac943", "title bar")

            mouseClick(guide, 480, 300)
            verify(!button.checked)
            compare(guide.state, "GUIDE_OFF")
            compare(guide.buttonCentre, Qt.point(935, 25))
            compare(guide.transform[0].origin.x, 935)
            compare(guide.transform[0].origin.y, 25)
            tryVerify(() => guide.transform[0].xScale < 1, 5000, "shrinks")
            tryCompare(guide, "visible", false, 5000)
            compare(guide.transform[0].xScale, 0)

            mouseClick(button, 15, 15)
            tryCompare(guide, "opacity", 1, 5000)
            mouseClick(button, 15, 15)
            verify(!button.checked, "the button itself switches it off too")
            tryCompare(guide, "visible", false, 5000)
        }

        function test_guideOnTheHomeLayer_data() {
            return [
                { tag: "QK10", model: qk10, background: "qrc:/images/back_home.svg" },
                { tag: "QK20", model: qk20, background: "qrc:/images/QK20_back.svg" }
            ]
        }

        function test_guideOnTheHomeLayer(data) {
            background.source = data.background
            const guide = showGuide(data.model)
            guide.button.checked = true
            tryCompare(guide, "opacity", 1, 5000)
            shows(guide, 300, 5, "#7ac943", "title bar")
            shows(guide, 2, 150, "#7ac943", "outline of the microphone tab")
            shows(guide, 56 + 5, 130 + 19, "#7ac943", "tag 1's circle")
            shows(guide, 56 + 34 + 127, 131, "white", "tag 1's label")
            verify(QKTestRig.saveScreenshot(guide, "guide-on-home-" + data.tag) !== "")
        }
    }
}
