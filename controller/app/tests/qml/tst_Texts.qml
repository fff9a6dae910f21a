import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view/common"
import "qrc:/view/common/KeyModifier.js" as KeyModifier

// The application's texts: sizes by state, the family by language, a text
// that shows a parameter of the simulated mixer, tool tips on the display,
// the modifier helper, and the sharp image's decoded size.
Item {
    id: page
    width: 400
    height: 300

    ParameterModelBridge { id: bridge }

    Component { id: textComponent; GmText {} }
    Component { id: inputComponent; GmTextInput {} }
    Component { id: imageComponent; GmImage {} }
    Component {
        id: gateLevelText
        GmText { paramID: VXParamID.PARAM_MIC_GATE_LEVEL; channelNo: 0 }
    }
    Component {
        id: belowComponent
        MouseArea {
            property int presses: 0
            x: 100; y: 100; width: 120; height: 30
            onPressed: ++presses
        }
    }
    Component {
        id: tipComponent
        GmToolTipText { x: 100; y: 100; width: 120; height: 30; text: "label" }
    }

    TestCase {
        name: "Texts"
        when: windowShown

        function hasState(item, name) {
            for (let i = 0; i < item.states.length; ++i) {
                if (item.states[i].name === name)
                    return true
            }
            return false
        }

        function cleanup() {
            QKApplication.windowScale = 1.0
            QKApplication.currentLanguage = ""
            QKTestRig.unplug()
        }

        // Decoded at the size the window shows it: its scale times the
        // screen's pixel ratio, which Qt applies to the source size itself.
        function test_theSharpImageDecodesAtTheWindowsScale_data() {
            return [
                { tag: "full window", width: 960, height: 540, source: "qrc:/images/back.svg", scale: 1.0 },
                { tag: "full window at 3.0", width: 960, height: 540, source: "qrc:/images/back.svg", scale: 3.0 },
                { tag: "icon at 1.5", width: 24, height: 24, source: "qrc:/images/icon_back.svg", scale: 1.5 }
            ]
        }

        function test_theSharpImageDecodesAtTheWindowsScale(data) {
            QKApplication.windowScale = data.scale
            const image = createTemporaryObject(imageComponent, page,
                                                { width: data.width, height: data.height, source: data.source })
            verify(image)
            tryCompare(image, "status", Image.Ready)
            compare(image.sourceSize, Qt.size(data.width * data.scale, data.height * data.scale))
            compare(image.implicitWidth * Screen.devicePixelRatio, data.width * data.scale)
            // A change of the window's scale decodes it anew.
            QKApplication.windowScale = 1.0
            tryCompare(image, "implicitWidth", data.width / Screen.devicePixelRatio)
        }

        // A name read from a file is shown as written, markup and all.
        function test_markupInATextIsShownAsWritten() {
            const plain = createTemporaryObject(textComponent, page, { text: "Night" })
            const marked = createTemporaryObject(textComponent, page, { text: "<b>Night</b><img src=\"x.png\">" })
            verify(marked.contentWidth > plain.contentWidth * 2, "the tags are drawn as text")
        }

        function test_sizesByState_data() {
            return [
                { tag: "Regular10p", size: 10, bold: false, input: true },
                { tag: "Regular12p", size: 12, bold: false, input: true },
                { tag: "Regular14p", size: 14, bold: false, input: true },
                { tag: "Regular18p", size: 18, bold: false, input: false },
                { tag: "Regular21p", size: 21, bold: false, input: true },
                { tag: "Bold10p", size: 10, bold: true, input: true },
                { tag: "Bold12p", size: 12, bold: true, input: true },
                { tag: "Bold14p", size: 14, bold: true, input: true },
                { tag: "Bold18p", size: 18, bold: true, input: true },
                { tag: "Bold20p", size: 20, bold: true, input: true },
                { tag: "Bold24p", size: 24, bold: true, input: true }
            ]
        }

        function test_sizesByState(data) {
            const text = createTemporaryObject(textComponent, page, { state: data.tag })
            compare(text.font.pointSize, VXScreen.optimizePointSize(data.size, 72))
            compare(text.font.bold, data.bold)
            compare(text.elide, Text.ElideMiddle)
            verify(hasState(text, data.tag))
            const input = createTemporaryObject(inputComponent, page)
            compare(hasState(input, data.tag), data.input)
            if (data.input) {
                input.state = data.tag
                compare(input.font.pointSize, VXScreen.optimizePointSize(data.size, 72))
                compare(input.font.bold, data.bold)
            }
        }

        function test_familyByLanguage_data() {
            return [
                { tag: "unset", language: "", family: "Noto Sans CJK jp" },
                { tag: "en_US", language: "en_US", family: "Noto Sans CJK jp" },
                { tag: "ja_JP", language: "ja_JP", family: "Noto Sans CJK jp" },
                { tag: "zh_CN", language: "zh_CN", family: "Noto Sans SC" }
            ]
        }

        function test_familyByLanguage(data) {
            const text = createTemporaryObject(textComponent, page)
            const input = createTemporaryObject(inputComponent, page)
            const tip = createTemporaryObject(tipComponent, page)
            QKApplication.currentLanguage = data.language
            compare(text.font.family, data.family)
            compare(input.font.family, data.family)
            compare(tip.font.family, data.family)
            QKApplication.currentLanguage = data.language === "zh_CN" ? "ja_JP" : "zh_CN"
            verify(text.font.family !== data.family, "follows a change of language")
        }

        function test_aBoundTextShowsTheParametersTextForm() {
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
            const text = createTemporaryObject(gateLevelText, page)
            const shown = text.text
            verify(shown !== "")
            verify(QKTestRig.turnKnob(VXParamID.PARAM_MIC_GATE_LEVEL, 0, 10))
            tryVerify(() => text.text !== shown, 5000, "the text follows the mixer's knob")
        }

        function test_aToolTipShowsOnlyWithTextAndWhenOn_data() {
            return [
                { tag: "with text", tip: "the whole label", on: true, shows: true },
                { tag: "without text", tip: "", on: true, shows: false },
                { tag: "switched off", tip: "the whole label", on: false, shows: false }
            ]
        }

        function test_aToolTipShowsOnlyWithTextAndWhenOn(data) {
            const tip = createTemporaryObject(tipComponent, page,
                                              { toolTipText: data.tip, toolTipOn: data.on })
            const toolTip = findChild(tip, "toolTip")
            verify(toolTip)
            mouseMove(page, 10, 10)
            mouseMove(tip, 30, 10)
            wait(200)
            verify(!toolTip.visible, "not before 500 ms")
            if (data.shows) {
                tryVerify(() => toolTip.visible, 5000)
            } else {
                wait(900)
                verify(!toolTip.visible)
            }
            mouseMove(page, 10, 10)
            tryVerify(() => !toolTip.visible, 5000)
        }

        function test_toolTipPlacement_data() {
            return [
                { tag: "short", tip: "ab", buttonType: false, adjustX: false, width: -1, x: -1 },
                { tag: "long", tip: "x".repeat(120), buttonType: false, adjustX: false, width: 270, x: 0 },
                { tag: "long button", tip: "x".repeat(120), buttonType: true, adjustX: false, width: 269, x: 0 }
            ]
        }

        function test_toolTipPlacement(data) {
            const tip = createTemporaryObject(tipComponent, page,
                                              { toolTipText: data.tip, buttonType: data.buttonType })
            const toolTip = findChild(tip, "toolTip")
            if (data.width < 0) {
                verify(toolTip.implicitWidth <= 269)
                compare(tip.tooltipWidth, toolTip.implicitWidth)
                compare(tip.placedX, (tip.width - toolTip.implicitWidth) / 2)
            } else {
                verify(toolTip.implicitWidth > 270)
                compare(tip.tooltipWidth, data.width)
                compare(toolTip.width, data.width)
                compare(tip.placedX, data.x)
            }
        }

        function test_adjustXMovesAFarLeftTip_data() {
            return [
                { tag: "left of -140", tooltipX: -150, adjustX: true, x: -233 },
                { tag: "at -140", tooltipX: -140, adjustX: true, x: -140 },
                { tag: "without adjustX", tooltipX: -150, adjustX: false, x: -150 }
            ]
        }

        function test_adjustXMovesAFarLeftTip(data) {
            const tip = createTemporaryObject(tipComponent, page, {
                toolTipText: "label", tooltipX: data.tooltipX, adjustX: data.adjustX })
            compare(tip.placedX, data.x)
        }

        function test_pressesPassThroughATip() {
            const below = createTemporaryObject(belowComponent, page)
            const tip = createTemporaryObject(tipComponent, page, { toolTipText: "label" })
            mouseClick(tip, 20, 10)
            compare(below.presses, 1)
        }

        function test_modifierHelper_data() {
            return [
                { tag: "Control alone", modifiers: Qt.ControlModifier, alone: true },
                { tag: "Control and Shift", modifiers: Qt.ControlModifier | Qt.ShiftModifier, alone: false },
                { tag: "Control on the keypad", modifiers: Qt.ControlModifier | Qt.KeypadModifier, alone: true },
                { tag: "Meta", modifiers: Qt.MetaModifier, alone: false },
                { tag: "none", modifiers: Qt.NoModifier, alone: false }
            ]
        }

        function test_modifierHelper(data) {
            compare(KeyModifier.isControlModifierAlone(data.modifiers), data.alone)
        }

        function test_modifierButtonKeysByPlatform() {
            verify(KeyModifier.isMacOS("osx"))
            verify(KeyModifier.isMacOS("macos"))
            verify(!KeyModifier.isMacOS("linux"))
            compare(KeyModifier.isMacOS(), Qt.platform.os === "osx" || Qt.platform.os === "macos")
            compare(KeyModifier.modifierButtonKeys("osx"), Qt.MetaModifier | Qt.ShiftModifier)
            compare(KeyModifier.modifierButtonKeys("linux"), Qt.ControlModifier | Qt.ShiftModifier)
            verify(KeyModifier.hasModifierButtonKeys(Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier, "linux"))
            verify(!KeyModifier.hasModifierButtonKeys(Qt.ControlModifier, "linux"))
        }
    }
}
