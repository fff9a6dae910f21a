import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view"
import "qrc:/view/common/style"

// The voice changer editor on the display over a simulated QK10 (both slots)
// and QK20: its tabs and their switches on the slot's channel, the views
// that follow their switches, the type buttons that re-bind the sliders
// (also when the mixer changes the type), the two own scales, the edit mark
// and the termination message.
Item {
    id: root
    width: 960
    height: 540

    readonly property var switchIDs: [VXParamID.PARAM_VOICE_TRANS_ONF, VXParamID.PARAM_VOICE_EFFECT_ONF,
                                      VXParamID.PARAM_VOICE_REV_ONF, VXParamID.PARAM_VOICE_TC_ONF]
    readonly property var tabNames: ["fx1Tab", "fx2Tab", "reverbTab", "toneTab"]
    readonly property var viewNames: ["fx1", "fx2", "reverb", "tone"]

    Model0000Style { id: qk10 }
    Model0001Style { id: qk20 }

    ParameterModelBridge { id: bridge }

    Component {
        id: editorComponent
        VoiceChangerPopup {
            title: "VOICE CHANGER 1 SETTINGS"
            iconSource: "qrc:/images/icon_presetvoice1.svg"
        }
    }

    TestCase {
        name: "VoiceChangerPopup"
        when: windowShown

        property var editor
        property string plugged: ""

        function cleanupTestCase() {
            QKTestRig.unplug()
            Style.current = Style.backup
        }

        function cleanup() {
            mouseMove(root, 950, 530)
        }

        function use(model) {
            if (plugged !== model) {
                QKTestRig.unplug()
                plugged = ""
                verify(QKTestRig.plug(model))
                verify(QKTestRig.waitUntilReady())
                plugged = model
            }
            Style.current = model === "QK20" ? qk20 : qk10
        }

        function setOnMixer(id, channel, value) {
            if (QKTestRig.parameter(id, channel) !== value)
                verify(QKTestRig.turnKnob(id, channel, value))
            tryVerify(() => QKTestRig.parameter(id, channel) === value, 5000)
        }

        // The editor of a slot, opened as the page opens it: refreshed, with
        // the blocks' switches as given.
        function opened(model, channel, switches) {
            use(model)
            switchIDs.forEach((id, i) => setOnMixer(id, channel, switches[i]))
            editor = createTemporaryObject(editorComponent, root, { channelNo: channel })
            verify(editor)
            editor.open()
            tryCompare(editor, "opened", true, 5000)
            tabNames.forEach((name, i) => tryCompare(part(name), "checked", !!switches[i], 5000, name))
            // The mixer's types arrive after the editor was made.
            for (const name of ["fx1", "fx2", "reverb"]) {
                const view = part(name)
                tryVerify(() => view.type === QKTestRig.parameter(view.typeID, channel), 5000, name)
            }
            editor.refreshValue()
            return editor
        }

        function part(name) {
            const found = findChild(editor.contentItem, name)
            verify(found, name)
            return found
        }

        function inside(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }

        function rowOf(view, row) {
            return inside(part(view), "row" + row)
        }

        function click(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function clickTitle(tab) {
            click(inside(part(tab), "title"))
        }

        function clickSwitch(tab) {
            click(inside(part(tab), "switch"))
        }

        function clickType(view, index) {
            click(inside(part(view), "type" + index))
        }

        function shown() {
            return viewNames.filter(name => part(name).visible)
        }

        function test_theLayoutOfEveryTab_data() {
            return [
                { tag: "QK10 slot 1", model: "QK10", channel: 0 },
                { tag: "QK10 slot 2", model: "QK10", channel: 1 },
                { tag: "QK20", model: "QK20", channel: 0 },
            ]
        }

        function test_theLayoutOfEveryTab(data) {
            opened(data.model, data.channel, [1, 1, 0, 1])
            compare(editor.activeType, 0, "FX 1 first")
            compare(shown(), ["fx1"])
            const frame = part("frame")
            compare(Qt.rect(frame.x, frame.y, frame.width, frame.height), Qt.rect(91, 67, 786, 440))
            compare(frame.radius, 10)
            compare(frame.color, Style.current.functionBackColor)
            compare(part("tabLine").y, 97)
            const icon = part("slotIcon")
            compare(Qt.point(icon.x, icon.y), Qt.point(39, 34))
            const tabs = [["fx1Tab", 125, "FX 1", "Modifies"], ["fx2Tab", 294, "FX 2", "To"],
                          ["reverbTab", 464, "REVERB", "Adds"], ["toneTab", 634, "TONE", "Adjusts"]]
            for (const [name, x, title, tip] of tabs) {
                const tab = part(name)
                compare(Qt.rect(tab.x, tab.y, tab.width, tab.height), Qt.rect(x, 0, 112, 96), name)
                compare(tab.title, title)
                compare(tab.toolTipText.split(" ")[0], tip)
                const toggle = inside(tab, "switch")
                compare(Qt.point(toggle.x, toggle.y), Qt.point(33, 18))
                compare(inside(tab, "title").y, 55)
            }
            // On and active, on, off.
            compare(inside(part("fx1Tab"), "title").color, Style.current.venderColor)
            compare(inside(part("fx2Tab"), "title").color, Qt.color("white"))
            compare(inside(part("reverbTab"), "title").color, Qt.color("#666666"))
            verify(inside(part("fx1Tab"), "activeBar").visible)
            verify(!inside(part("fx2Tab"), "activeBar").visible)

            const views = [
                { view: "fx1", types: ["TRANSPOSE", "DUAL PITCH"], titles: ["TRANSPOSE", "FORMANT", "LEVEL"] },
                { view: "fx2", types: ["RADIO VOICE", "TREMOLO"], titles: ["FREQUENCY BAND", "DRIVE", "LEVEL"] },
                { view: "reverb", types: ["HALL", "ROOM", "PLATE"], titles: ["INI.DELAY", "REVERB TIME", "MIX"] },
                { view: "tone", types: [], titles: ["HIGH", "MID", "LOW"] },
            ]
            views.forEach((expected, index) => {
                clickTitle(tabNames[index])
                compare(editor.activeType, index)
                compare(shown(), [expected.view])
                const box = inside(part(expected.view), "typeBox")
                compare(box.visible, expected.types.length > 0, expected.view)
                if (box.visible) {
                    compare(Qt.point(box.x, box.y), Qt.point(292, 18))
                    compare(box.height, 45)
                    expected.types.forEach((text, i) => {
                        const button = inside(box, "type" + i)
                        compare(button.text, text)
                        compare(Qt.size(button.width, button.height), Qt.size(95, 41))
                    })
                }
                if (expected.types.length === 2)
                    compare(box.width, 196)
                expected.titles.forEach((title, i) => {
                    const row = rowOf(expected.view, i + 1)
                    compare(row.title, title)
                    compare(Qt.point(row.x, row.y), Qt.point(66, [74, 164, 252][i]), title)
                    compare(row.slider.sliderWidth, 296)
                    compare(row.slider.sliderX + row.slider.handleWidth / 2, 217, "the handle runs along the groove")
                    compare(row.slider.channelNo, data.channel)
                })
                waitForRendering(root)
                verify(QKTestRig.saveScreenshot(root, "voice-changer-" + data.model + "-slot" + (data.channel + 1)
                                                + "-" + expected.view) !== "")
            })
        }

        // Drawn from the centre: the pitch, level and tone rows.
        function test_theCentredRows() {
            opened("QK10", 0, [1, 1, 1, 1])
            const centred = { fx1: [true, true, true], fx2: [false, false, true], reverb: [false, false, false],
                              tone: [true, true, true] }
            for (const view of viewNames) {
                for (let i = 1; i <= 3; ++i) {
                    const row = rowOf(view, i)
                    compare(row.slider.sliderType, centred[view][i - 1], view + " row " + i)
                    compare(row.sliderPanback, centred[view][i - 1])
                    compare(row.sliderFlatback, !centred[view][i - 1])
                }
            }
        }

        function test_aTabBecomesActive_data() {
            return [
                { tag: "QK10 slot 1, FX 2 title", model: "QK10", channel: 0, tab: 1, by: "title" },
                { tag: "QK10 slot 1, REVERB switch", model: "QK10", channel: 0, tab: 2, by: "switch" },
                { tag: "QK10 slot 2, TONE title", model: "QK10", channel: 1, tab: 3, by: "title" },
                { tag: "QK10 slot 2, FX 2 switch", model: "QK10", channel: 1, tab: 1, by: "switch" },
                { tag: "QK20, TONE switch", model: "QK20", channel: 0, tab: 3, by: "switch" },
                { tag: "QK20, REVERB title", model: "QK20", channel: 0, tab: 2, by: "title" },
            ]
        }

        // A title click only shows the block; the switch also writes the
        // block's switch on the slot's channel and marks the edit.
        function test_aTabBecomesActive(data) {
            opened(data.model, data.channel, [1, 0, 0, 0])
            const other = 1 - data.channel
            const id = switchIDs[data.tab]
            const otherBefore = QKTestRig.parameter(id, other)
            if (data.by === "title") {
                clickTitle(tabNames[data.tab])
                compare(editor.activeType, data.tab)
                verify(!editor.localDirty)
                compare(QKTestRig.parameter(id, data.channel), 0)
            } else {
                clickSwitch(tabNames[data.tab])
                compare(editor.activeType, data.tab)
                verify(editor.localDirty)
                tryVerify(() => QKTestRig.parameter(id, data.channel) === 1, 5000)
                tryCompare(part(viewNames[data.tab]), "enabled", true, 5000)
                verify(inside(part(tabNames[data.tab]), "activeBar").visible)
                compare(inside(part(tabNames[data.tab]), "title").color, Style.current.venderColor)
                clickSwitch(tabNames[data.tab])
                tryVerify(() => QKTestRig.parameter(id, data.channel) === 0, 5000)
            }
            compare(shown(), [viewNames[data.tab]])
            verify(!inside(part("fx1Tab"), "activeBar").visible)
            compare(QKTestRig.parameter(id, other), otherBefore, "the other slot is left alone")
        }

        function test_aViewIsEnabledWhileItsSwitchIsOn_data() {
            return viewNames.map((view, i) => ({ tag: view, index: i }))
        }

        function test_aViewIsEnabledWhileItsSwitchIsOn(data) {
            opened("QK10", 1, [0, 0, 0, 0])
            clickTitle(tabNames[data.index])
            const view = part(viewNames[data.index])
            verify(!view.enabled)
            for (let i = 1; i <= 3; ++i)
                verify(!rowOf(viewNames[data.index], i).slider.enableFlag)
            waitForRendering(root)
            verify(QKTestRig.saveScreenshot(root, "voice-changer-" + viewNames[data.index] + "-off") !== "")
            setOnMixer(switchIDs[data.index], 1, 1)
            tryCompare(view, "enabled", true, 5000)
            for (let i = 1; i <= 3; ++i)
                verify(rowOf(viewNames[data.index], i).slider.enableFlag)
            setOnMixer(switchIDs[data.index], 1, 0)
            tryCompare(view, "enabled", false, 5000)
        }

        function test_theTypes_data() {
            const fx1 = [
                [VXParamID.PARAM_VOICE_TRANS_HARM_TRANSPOSE, VXParamID.PARAM_VOICE_TRANS_HARM_FORMANT,
                 VXParamID.PARAM_VOICE_TRANS_HARM_OUT_LEVEL],
                [VXParamID.PARAM_VOICE_TRANS_PITCH_PITCH1, VXParamID.PARAM_VOICE_TRANS_PITCH_PITCH2,
                 VXParamID.PARAM_VOICE_TRANS_PITCH_OUT_LEVEL],
            ]
            const fx2 = [
                [VXParamID.PARAM_VOICE_EFFECT_RADIO_CUTOFF, VXParamID.PARAM_VOICE_EFFECT_RADIO_DRIVE,
                 VXParamID.PARAM_VOICE_EFFECT_RADIO_OUT_LEVEL],
                [VXParamID.PARAM_VOICE_EFFECT_TREMOLO_SPEED, VXParamID.PARAM_VOICE_EFFECT_TREMOLO_DEPTH,
                 VXParamID.PARAM_VOICE_EFFECT_TREMOLO_OUT_LEVEL],
            ]
            const reverb = [VXParamID.PARAM_VOICE_REV_INIT_DELAY, VXParamID.PARAM_VOICE_REV_TIME,
                            VXParamID.PARAM_VOICE_REV_WET]
            return [
                { tag: "FX 1, QK10 slot 2", model: "QK10", channel: 1, view: 0, id: VXParamID.PARAM_VOICE_TRANS_TYPE,
                  rows: fx1, tips: ["Modifies", "Applies"], titles: [["TRANSPOSE", "FORMANT", "LEVEL"], ["PITCH1", "PITCH2", "LEVEL"]] },
                { tag: "FX 2, QK10 slot 1", model: "QK10", channel: 0, view: 1, id: VXParamID.PARAM_VOICE_EFFECT_TYPE,
                  rows: fx2, tips: ["Adjusts", "Modifies"], titles: [["FREQUENCY BAND", "DRIVE", "LEVEL"], ["SPEED", "DEPTH", "LEVEL"]] },
                { tag: "FX 2, QK20", model: "QK20", channel: 0, view: 1, id: VXParamID.PARAM_VOICE_EFFECT_TYPE,
                  rows: fx2, tips: ["Adjusts", "Modifies"], titles: [["FREQUENCY BAND", "DRIVE", "LEVEL"], ["SPEED", "DEPTH", "LEVEL"]] },
                { tag: "REVERB, QK10 slot 1", model: "QK10", channel: 0, view: 2, id: VXParamID.PARAM_VOICE_REV_TYPE,
                  rows: [reverb, reverb, reverb], tips: ["Specifies", "Specifies", "Specifies"],
                  titles: [["INI.DELAY", "REVERB TIME", "MIX"], ["INI.DELAY", "REVERB TIME", "MIX"],
                           ["INI.DELAY", "REVERB TIME", "MIX"]] },
            ]
        }

        // A click writes the type on the slot's channel and marks the edit; a
        // type from the mixer moves the buttons as well; either binds the
        // rows to the type's parameters.
        function test_theTypes(data) {
            setOnMixer(data.id, data.channel, 0)
            opened(data.model, data.channel, [1, 1, 1, 1])
            const view = viewNames[data.view]
            clickTitle(tabNames[data.view])
            const rowsShow = type => {
                for (let i = 1; i <= 3; ++i) {
                    const row = rowOf(view, i)
                    compare(row.slider.paramID, data.rows[type][i - 1], view + " type " + type + " row " + i)
                    compare(row.title, data.titles[type][i - 1])
                }
            }
            rowsShow(0)
            const tipShown = type => compare(rowOf(view, 1).toolTipText.split(" ")[0], data.tips[type])
            tipShown(0)
            const selectedText = type => inside(part(view), "type" + type).contentItem.color
            compare(selectedText(0), Style.current.venderColor)

            const last = data.rows.length - 1
            clickType(view, last)
            tryVerify(() => QKTestRig.parameter(data.id, data.channel) === last, 5000)
            verify(editor.localDirty)
            tryCompare(part(view), "type", last, 5000)
            rowsShow(last)
            tipShown(last)
            compare(selectedText(last), Style.current.venderColor)
            compare(selectedText(0), Qt.color("white"))
            waitForRendering(root)
            verify(QKTestRig.saveScreenshot(root, "voice-changer-" + view + "-type" + last) !== "")

            editor.refreshValue()
            verify(!editor.localDirty)
            setOnMixer(data.id, data.channel, 0)
            tryCompare(part(view), "type", 0, 5000)
            rowsShow(0)
            verify(!editor.localDirty, "the mixer's change is no edit")

            // Off, the selected type's text is dimmed.
            setOnMixer(switchIDs[data.view], data.channel, 0)
            tryCompare(part(view), "enabled", false, 5000)
            compare(selectedText(0), Style.current.btnDisableTextColor)
        }

        // Reverb types beyond the three buttons select none.
        function test_aReverbTypeBeyondTheButtons() {
            opened("QK10", 0, [0, 0, 1, 0])
            clickTitle("reverbTab")
            setOnMixer(VXParamID.PARAM_VOICE_REV_TYPE, 0, 4)
            tryCompare(part("reverb"), "type", 4, 5000)
            for (let i = 0; i < 3; ++i)
                compare(inside(part("reverb"), "type" + i).selected, false)
            setOnMixer(VXParamID.PARAM_VOICE_REV_TYPE, 0, 0)
        }

        function test_theOwnScales_data() {
            return [
                { tag: "frequency band at its minimum", view: 1, row: 1, id: VXParamID.PARAM_VOICE_EFFECT_RADIO_CUTOFF,
                  value: 50, shown: "0" },
                { tag: "frequency band at its maximum", view: 1, row: 1, id: VXParamID.PARAM_VOICE_EFFECT_RADIO_CUTOFF,
                  value: 113, shown: "63" },
                { tag: "frequency band halfway", view: 1, row: 1, id: VXParamID.PARAM_VOICE_EFFECT_RADIO_CUTOFF,
                  value: 81, shown: "31" },
                { tag: "mix at its minimum", view: 2, row: 3, id: VXParamID.PARAM_VOICE_REV_WET, value: 1, shown: "0" },
                { tag: "mix at its maximum", view: 2, row: 3, id: VXParamID.PARAM_VOICE_REV_WET, value: 127,
                  shown: "100" },
                { tag: "mix halfway", view: 2, row: 3, id: VXParamID.PARAM_VOICE_REV_WET, value: 64, shown: "50" },
            ]
        }

        function test_theOwnScales(data) {
            setOnMixer(VXParamID.PARAM_VOICE_EFFECT_TYPE, 0, 0)
            opened("QK10", 0, [1, 1, 1, 1])
            clickTitle(tabNames[data.view])
            setOnMixer(data.id, 0, data.value)
            const field = inside(rowOf(viewNames[data.view], data.row), "valueField")
            tryCompare(field, "text", data.shown, 5000)
        }

        // Typed on the own scale, written on the parameter's.
        function test_typingOnAnOwnScale_data() {
            return [
                { tag: "frequency band 63", view: 1, row: 1, id: VXParamID.PARAM_VOICE_EFFECT_RADIO_CUTOFF,
                  typed: "63", written: 113 },
                { tag: "frequency band 0", view: 1, row: 1, id: VXParamID.PARAM_VOICE_EFFECT_RADIO_CUTOFF,
                  typed: "0", written: 50 },
                { tag: "mix 100", view: 2, row: 3, id: VXParamID.PARAM_VOICE_REV_WET, typed: "100", written: 127 },
                { tag: "mix 50", view: 2, row: 3, id: VXParamID.PARAM_VOICE_REV_WET, typed: "50", written: 64 },
            ]
        }

        function test_typingOnAnOwnScale(data) {
            setOnMixer(VXParamID.PARAM_VOICE_EFFECT_TYPE, 0, 0)
            opened("QK10", 0, [1, 1, 1, 1])
            clickTitle(tabNames[data.view])
            const field = inside(rowOf(viewNames[data.view], data.row), "valueField")
            mouseClick(field, field.width / 2, field.height / 2)
            tryCompare(field, "activeFocus", true, 5000)
            for (const key of data.typed)
                keyClick(key)
            keyClick(Qt.Key_Return)
            tryVerify(() => QKTestRig.parameter(data.id, 0) === data.written, 5000)
            verify(editor.localDirty)
            tryCompare(field, "text", data.typed, 5000)
        }

        function test_theEntryPatterns_data() {
            return [
                { tag: "transpose: a minus and two digits", view: 0, row: 1, typed: "-123", kept: "-12" },
                { tag: "transpose: no decimals", view: 0, row: 1, typed: "1.5", kept: "15" },
                { tag: "pitch 2: a minus and two digits", view: 0, row: 2, type: 1, typed: "-7.1", kept: "-71" },
                { tag: "FX 1 level: one decimal", view: 0, row: 3, typed: "-12.55", kept: "-12.5" },
                { tag: "frequency band: three digits", view: 1, row: 1, typed: "-1234", kept: "123" },
                { tag: "speed: two decimals", view: 1, row: 1, type: 1, typed: "12.345", kept: "12.34" },
                { tag: "drive: three digits", view: 1, row: 2, typed: "-5.5", kept: "55" },
                { tag: "FX 2 level: one decimal", view: 1, row: 3, typed: "3.25", kept: "3.2" },
                { tag: "initial delay: one decimal", view: 2, row: 1, typed: "-12.34", kept: "12.3" },
                { tag: "reverb time: one decimal", view: 2, row: 2, typed: "2.55", kept: "2.5" },
                { tag: "mix: three digits", view: 2, row: 3, typed: "1000", kept: "100" },
                { tag: "high: a minus and one decimal", view: 3, row: 1, typed: "-10.55", kept: "-10.5" },
                { tag: "low: no more than two digits", view: 3, row: 3, typed: "123", kept: "12" },
            ]
        }

        // What the field keeps of typed keys; Escape sends nothing new.
        function test_theEntryPatterns(data) {
            setOnMixer(VXParamID.PARAM_VOICE_TRANS_TYPE, 0, data.type || 0)
            setOnMixer(VXParamID.PARAM_VOICE_EFFECT_TYPE, 0, data.type || 0)
            opened("QK10", 0, [1, 1, 1, 1])
            clickTitle(tabNames[data.view])
            const slider = rowOf(viewNames[data.view], data.row).slider
            const before = QKTestRig.parameter(slider.paramID, 0)
            const field = inside(slider, "valueField")
            mouseClick(field, field.width / 2, field.height / 2)
            tryCompare(field, "activeFocus", true, 5000)
            for (const key of data.typed)
                keyClick(key)
            compare(field.text, data.kept)
            keyClick(Qt.Key_Escape)
            tryCompare(field, "activeFocus", false, 5000)
            compare(QKTestRig.parameter(slider.paramID, 0), before)
        }

        // The tremolo speed has no own scale after the radio voice's.
        function test_tremoloSpeedLeavesTheOwnScale() {
            setOnMixer(VXParamID.PARAM_VOICE_EFFECT_TYPE, 0, 0)
            setOnMixer(VXParamID.PARAM_VOICE_EFFECT_TREMOLO_SPEED, 0, 127)
            opened("QK10", 0, [1, 1, 1, 1])
            clickTitle("fx2Tab")
            const row = rowOf("fx2", 1)
            verify(row.slider.specifiedScale)
            clickType("fx2", 1)
            tryCompare(row.slider, "paramID", VXParamID.PARAM_VOICE_EFFECT_TREMOLO_SPEED, 5000)
            verify(!row.slider.specifiedScale)
            compare(row.slider.maxmumValue, 126)
            const speedText = inside(row, "valueField").text
            verify(speedText.endsWith("Hz"), speedText)
            clickType("fx2", 0)
            tryCompare(row.slider, "paramID", VXParamID.PARAM_VOICE_EFFECT_RADIO_CUTOFF, 5000)
            verify(row.slider.specifiedScale)
            compare(row.slider.maxmumValue, 63)
        }

        function test_aSliderMarksTheEdit_data() {
            return viewNames.map((view, i) => ({ tag: view, index: i }))
        }

        // A click on the track moves the slider on the slot's channel.
        function test_aSliderMarksTheEdit(data) {
            opened("QK10", 1, [1, 1, 1, 1])
            clickTitle(tabNames[data.index])
            const slider = rowOf(viewNames[data.index], 2).slider
            const middle = Math.floor((slider.minimum + slider.maximum) / 2)
            setOnMixer(slider.paramID, 1, middle)
            tryCompare(slider, "value", middle, 5000)
            verify(!editor.localDirty)
            // Beyond the maximum at the track's far end; the mixer keeps it.
            mouseClick(slider, slider.sliderX + slider.sliderWidth + slider.handleWidth - 1, slider.sliderY + 12)
            verify(editor.localDirty)
            tryVerify(() => QKTestRig.parameter(slider.paramID, 1) === slider.maximum, 5000)
            editor.refreshValue()
            verify(!editor.localDirty)
        }

        function test_theTerminationMessageClosesTheEditor() {
            opened("QK10", 0, [1, 0, 0, 0])
            editor.messageId = editor.messageId.arg("MIC EFFECT")
            editor.openTerminationMessage()
            const message = part("terminationMessage")
            tryCompare(message, "opened", true, 5000)
            compare(inside(message.contentItem, "upperLabel").text,
                    "MIC EFFECT was changed while editing the Effect, and the edit was discarded.")
            compare(message.specified, 3)
            compare(message.buttonAt(2).text, "CLOSE")
            verify(message.buttonAt(2).visible)
            verify(!message.buttonAt(0).visible)
            verify(!message.buttonAt(1).visible)
            waitForRendering(root)
            verify(QKTestRig.saveScreenshot(root, "voice-changer-termination") !== "")

            keyClick(Qt.Key_Escape)
            verify(message.visible, "only its button closes it")

            mouseClick(message.buttonAt(2), 54, 22)
            compare(editor.termination, true)
            tryCompare(editor, "visible", false, 5000)
            compare(message.visible, false)
            compare(editor.ok, false)
            compare(editor.cancel, false)
        }

        function test_closeTerminationMessageOnlyClosesAnOpenOne() {
            opened("QK10", 0, [0, 0, 0, 0])
            const message = part("terminationMessage")
            editor.closeTerminationMessage()
            verify(!message.visible)
            editor.openTerminationMessage()
            tryCompare(message, "opened", true, 5000)
            editor.closeTerminationMessage()
            tryCompare(message, "visible", false, 5000)
            verify(editor.visible)
            compare(editor.termination, false)
        }
    }
}
