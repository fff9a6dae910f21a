import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"

// The home page on the display over a simulated QK10, QK20 and
// collaboration QK10, each with the style the shell loads for it: the
// version block with and without the driver's preference and its placement,
// the QK20 fader following the monitor selection without writing, the QK20
// game effect button's rules, the effect buttons rebinding by FUNC1 and
// FUNC2, the preset names, and the buttons that ask for other pages.
Item {
    id: root
    width: 960
    height: 540

    ParameterModelBridge { id: bridge }

    Component {
        id: viewComponent
        HomeView {}
    }

    TestCase {
        name: "HomeView"
        when: windowShown

        property var view: null
        property var style: null

        readonly property var styleOf: ({
            "QK10": "qrc:/view/common/style/Model0000Style.qml",
            "QK20": "qrc:/view/common/style/Model0001Style.qml",
            "QK10 collaboration": "qrc:/view/common/style/Model0100Style.qml"
        })

        // The mixer plugged and bound, the page made under its style.
        function showPage(mixer) {
            style = Qt.createComponent(styleOf[mixer]).createObject(root)
            verify(style)
            Style.current = style
            verify(QKTestRig.plug(mixer))
            verify(QKTestRig.waitUntilReady())
            view = createTemporaryObject(viewComponent, root)
            verify(view)
        }

        function cleanup() {
            QKTestRig.unplug()
            QKTestRig.setDriverVersion("")
            Style.current = Style.backup
            if (style !== null)
                style.destroy()
            style = null
            view = null
        }

        function child(name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }

        // The values the page wrote to the mixer since `from` requests.
        function writes(from, ids) {
            return QKTestRig.received().slice(from)
                .filter(r => r.kind === QKTestRig.SetParameter && ids.includes(r.id))
                .map(r => [r.id, r.value])
        }

        function turn(id, value) {
            verify(QKTestRig.turnKnob(id, 0, value))
            probe.paramID = id
            tryVerify(() => probe.value() === value, 5000, "the bridge holds " + id + " = " + value)
        }

        VXParameterAccessor {
            id: probe
            channelNo: 0
        }

        function test_theVersionBlock_data() {
            return [{ tag: "with the driver's preference", driver: "3.1.6", text: "Driver ver. 3.1.6" },
                    { tag: "without the driver's preference", driver: "", text: "Driver ver. " }]
        }

        function test_theVersionBlock(data) {
            verify(QKTestRig.setDriverVersion(data.driver))
            showPage("QK10")
            compare(child("applicationVersion").text, "Application ver. " + Qt.application.version)
            compare(child("driverVersion").text, data.text)
            compare(child("firmwareVersion").text, "Firmware : " + GmUtility.firmVersion())
            verify(child("firmwareVersion").text.startsWith("Firmware : Boot: "), child("firmwareVersion").text)
            verify(child("notice").text !== "")
            compare(child("driverVersion").color, Style.current.versionColor)
        }

        function test_theMenuTextPlacesVersionsAndLogo_data() {
            return [
                { tag: "QK10, maker background", mixer: "QK10", menu: "Velmor", maker: true },
                { tag: "QK20, maker background", mixer: "QK20", menu: "Velmor", maker: true },
                { tag: "collaboration, maker background", mixer: "QK10 collaboration", menu: "Velmor", maker: true },
                { tag: "collaboration, its own background", mixer: "QK10 collaboration", menu: "Collab", maker: false }
            ]
        }

        function test_theMenuTextPlacesVersionsAndLogo(data) {
            showPage(data.mixer)
            view.updateLogoVersionPosition(data.menu)
            const s = Style.current
            const block = child("versionBlock")
            const logo = child("logo")
            if (data.maker) {
                compare([block.x, block.y, block.spacing], [s.velmorVerX, s.velmorVerY, s.velmorVerSpacing])
                compare([logo.x, logo.y, logo.width, logo.height],
                        [s.velmorLogoX, s.velmorLogoY, s.velmorLogoWidth, s.velmorLogoHeight])
            } else {
                compare([block.x, block.y, block.spacing], [s.versionX, s.versionY, s.versionSpacing])
                compare([logo.x, logo.y, logo.width, logo.height], [s.logoX, s.logoY, s.logoWidth, s.logoHeight])
            }
            compare(String(logo.source), s.logoFilePath)
            compare(logo.status, Image.Ready)
            const collaboration = child("collaborationLogo")
            compare(collaboration.visible, s.collabo)
            compare([collaboration.x, collaboration.y, collaboration.width, collaboration.height], [s.logoX, 196, 532, 68])
            compare(collaboration.status, Image.Ready)
            compare(child("homeQK10").visible, data.mixer !== "QK20", "only the model's panel shows")
            compare(child("homeQK20").visible, data.mixer === "QK20")
        }

        function test_theQK20FaderFollowsTheMonitorSelectionWithoutWriting() {
            showPage("QK20")
            const fader = child("levelFader")
            const hp = VXParamID.PARAM_MONITOR_HP_VOLUME
            const sp = VXParamID.PARAM_MONITOR_SP_VOLUME
            turn(hp, 20)
            turn(sp, 90)
            const from = QKTestRig.received().length
            for (const select of [1, 0, 1, 0]) {
                turn(VXParamID.PARAM_MONITOR_SELECT, select)
                tryCompare(fader, "paramID", select !== 0 ? sp : hp, 5000)
                compare(fader.value, select !== 0 ? 90 : 20)
            }
            wait(200)
            compare(writes(from, [hp, sp]), [], "neither volume written")
            compare([QKTestRig.parameter(hp, 0), QKTestRig.parameter(sp, 0)], [20, 90])
        }

        function test_theQK10FaderIsTheMicMonitorLevel() {
            showPage("QK10")
            const fader = child("levelFader")
            compare(fader.paramID, VXParamID.PARAM_MIC_MONITOR_LEVEL)
            turn(VXParamID.PARAM_MONITOR_SELECT, 1)
            compare(fader.paramID, VXParamID.PARAM_MIC_MONITOR_LEVEL)
            turn(VXParamID.PARAM_MIC_MONITOR_LEVEL, 30)
            tryCompare(fader, "value", 30, 5000)
            // The handle's centre on the track, which runs from x 711.
            const handle = findChild(fader, "handle")
            const centre = handle.mapToItem(view, handle.width / 2, handle.height / 2)
            compare(centre.y, 498)
            fuzzyCompare(centre.x, 711 + 30 * 220 / 127, 0.01)
        }

        // The slots on the mixer, the button pressed (and released), and
        // what it wrote: the switch-on rule at the press, the switch-off
        // rule at the release that turns it off.
        function test_theQK20GameEffectButton_data() {
            const a = VXParamID.PARAM_GAME_EFFECT_ONFA
            const b = VXParamID.PARAM_GAME_EFFECT_ONFB
            const c = VXParamID.PARAM_GAME_EFFECT_ONFC
            const current = VXParamID.PARAM_CURRENT_GAME_EFFECT_BUTTON
            return [
                { tag: "pressed with no slot on", on: [], release: false, written: [[a, 1], [current, 0]], shown: true },
                { tag: "pressed with slot B already on", on: [b], release: false, written: [[current, 0]], shown: true },
                { tag: "clicked with no slot on", on: [], release: true, written: [[a, 1], [current, 0]], shown: true },
                { tag: "released with C on", on: [c], release: true, written: [[current, 0], [c, 0]], shown: false }
            ]
        }

        function test_theQK20GameEffectButton(data) {
            showPage("QK20")
            const slots = [VXParamID.PARAM_GAME_EFFECT_ONFA, VXParamID.PARAM_GAME_EFFECT_ONFB,
                           VXParamID.PARAM_GAME_EFFECT_ONFC]
            const current = VXParamID.PARAM_CURRENT_GAME_EFFECT_BUTTON
            // Not 0, so that writing 0 shows.
            turn(current, 1)
            for (const slot of data.on)
                turn(slot, 1)
            const button = child("gameEffectButton")
            tryCompare(button, "onValue", data.on.length > 0, 5000, "on while a slot is on")
            compare(view.homeQK20.gameEffectOnf, button.onValue)
            const from = QKTestRig.received().length
            mousePress(button, 25, 25)
            if (data.release)
                mouseRelease(button, 25, 25)
            tryVerify(() => writes(from, slots.concat([current])).length >= data.written.length, 5000)
            wait(200)
            compare(writes(from, slots.concat([current])), data.written)
            compare(button.onValue, data.shown)
            if (!data.release)
                mouseRelease(button, 25, 25)
        }

        function test_theQK20ClosingSwitchesTheGameEffectOffAndClosesThePopups() {
            showPage("QK20")
            const b = VXParamID.PARAM_GAME_EFFECT_ONFB
            turn(b, 1)
            tryVerify(() => view.homeQK20.gameEffectOnf, 5000)
            view.save()
            const question = child("storePopup")
            tryVerify(() => question.visible, 5000)
            view.closeConfirmation()
            tryCompare(question, "visible", false, 5000)
            verify(!view.homeQK20.gameEffectOnf)
            tryVerify(() => QKTestRig.parameter(b, 0) === 0, 5000, "slot B switched off")
        }

        function test_theQK10ClosingLeavesTheSlotsAlone() {
            showPage("QK10")
            const b = VXParamID.PARAM_GAME_EFFECT_ONFB
            turn(b, 1)
            const from = QKTestRig.received().length
            view.closeConfirmation()
            wait(300)
            compare(writes(from, [b]), [])
        }

        function test_theQK20SettingUpRunsOncePerRun() {
            showPage("QK20")
            const current = VXParamID.PARAM_CURRENT_GAME_EFFECT_BUTTON
            turn(VXParamID.PARAM_GAME_EFFECT_ONFC, 1)
            turn(current, 2)
            let from = QKTestRig.received().length
            view.updateLogoVersionPosition("Velmor")
            verify(view.homeQK20.gameEffectOnf, "the button shows the slots")
            tryVerify(() => QKTestRig.parameter(current, 0) === 0, 5000)
            compare(writes(from, [current]), [[current, 0]])
            turn(current, 2)
            from = QKTestRig.received().length
            view.updateLogoVersionPosition("Velmor")
            wait(300)
            compare(writes(from, [current]), [], "not a second time")
        }

        function test_theQK10SecondButtonByFunc2_data() {
            return [
                { tag: "voice changer 2", func2: 0, se: false },
                { tag: "SE", func2: 1, se: true },
                { tag: "SE, any value but 0", func2: 2, se: true }
            ]
        }

        function test_theQK10SecondButtonByFunc2(data) {
            showPage("QK10")
            const func2 = VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC2
            turn(func2, data.func2 === 0 ? 1 : 0)
            turn(func2, data.func2)
            const button = child("secondButton")
            const name = child("secondName")
            const parameter = data.se ? VXParamID.PARAM_SE_ONF : VXParamID.PARAM_PRESET_VOICE_ONF2
            tryCompare(button, "paramID", parameter, 5000)
            compare(button.onRelease, data.se)
            compare(name.text, data.se ? "SE" : "VOICE\nCHANGER 2")
            compare(name.y, Style.current.home_voiceFx_Button2Name_Y - (data.se ? 0 : 6))
            for (const label of [name, child("voiceChanger1Name")]) {
                verify(label.lineCount <= 2, label.text)
                verify(label.contentWidth <= label.width, label.text + " stays in its width")
                compare(label.toolTipText, label.truncated ? label.text : "")
            }

            const from = QKTestRig.received().length
            mousePress(button, 25, 25)
            tryVerify(() => QKTestRig.parameter(parameter, 0) === 1, 5000, "on at the press")
            mouseRelease(button, 25, 25)
            if (data.se)
                tryVerify(() => QKTestRig.parameter(parameter, 0) === 0, 5000, "SE off at the release")
            wait(300)
            compare(QKTestRig.parameter(parameter, 0), data.se ? 0 : 1)
            compare(writes(from, [parameter]), data.se ? [[parameter, 1], [parameter, 0]] : [[parameter, 1]])
        }

        function test_theQK20RadiosWriteFunc1() {
            showPage("QK20")
            const func1 = VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC1
            turn(func1, 0)
            const effect = child("micEffectButton")
            const voiceRadio = child("voiceRadio").buttonID
            const seRadio = child("seRadio").buttonID
            const type = child("typeLabel")
            tryCompare(effect, "paramID", VXParamID.PARAM_PRESET_VOICE_ONF1, 5000)
            verify(voiceRadio.checked)
            compare(type.text, "VOICE CHANGER ON/OFF")
            compare(child("voiceBranch").color, Qt.color("#808080"))
            compare(child("seBranch").color, Qt.color("black"))

            mouseClick(seRadio)
            tryVerify(() => QKTestRig.parameter(func1, 0) === 1, 5000, "SE chosen")
            compare(effect.paramID, VXParamID.PARAM_SE_ONF)
            verify(effect.onRelease, "momentary")
            verify(seRadio.checked && !voiceRadio.checked)
            compare(type.text, "SE")
            compare(child("voiceBranch").color, Qt.color("black"))
            compare(child("seBranch").color, Qt.color("#808080"))

            mouseClick(voiceRadio)
            tryVerify(() => QKTestRig.parameter(func1, 0) === 0, 5000, "voice chosen")
            compare(effect.paramID, VXParamID.PARAM_PRESET_VOICE_ONF1)
            verify(!effect.onRelease, "a toggle")

            // Changed on the mixer: the radios and the button follow.
            turn(func1, 1)
            tryVerify(() => seRadio.checked, 5000)
            compare(effect.paramID, VXParamID.PARAM_SE_ONF)
            compare(type.text, "SE")
        }

        function test_theQK20VoiceChangerLine() {
            showPage("QK20")
            const state = child("voiceState")
            turn(VXParamID.PARAM_PRESET_VOICE_ONF1, 1)
            tryCompare(state, "text", "ON", 5000)
            compare(state.color, Style.current.venderColor)
            Style.current.venderColor = "#ff8000"
            compare(state.color, Qt.color("#ff8000"), "recoloured with the style")
            turn(VXParamID.PARAM_PRESET_VOICE_ONF1, 0)
            tryCompare(state, "text", "OFF", 5000)
            compare(state.color, Qt.color("#b3b3b3"))

            QKApplication.micEffectVo1CurrentPreset = "Robot"
            compare(child("voicePresetName").text, "Robot")
            QKApplication.micEffectVo1CurrentPreset = ""

            // The SE button's value shows on the effect button.
            const effect = child("micEffectButton")
            const se = child("seButton")
            turn(VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC1, 0)
            mousePress(se, 27, 15)
            tryVerify(() => QKTestRig.parameter(VXParamID.PARAM_SE_ONF, 0) === 1, 5000)
            verify(effect.onValue)
            mouseRelease(se, 27, 15)
            tryVerify(() => QKTestRig.parameter(VXParamID.PARAM_SE_ONF, 0) === 0, 5000)
            verify(!effect.onValue)

            QKApplication.micEffectOnf = false
            QKApplication.micEffectOnf = true
            verify(effect.onValue, "the shared switch state shows")
            QKApplication.micEffectOnf = false
            verify(!effect.onValue)
            QKApplication.micEffectOnf = true
        }

        function test_thePresetNames() {
            showPage("QK10")
            const longName = "A preset name far too long for the home page"
            view.setPrestA("Short")
            view.setPrestB(longName)
            view.setPrestC("Third")
            const a = child("gameEffectName1")
            const b = child("gameEffectName2")
            compare(a.text, "Short")
            verify(!a.truncated)
            compare(a.toolTipText, "")
            compare(b.text, longName)
            verify(b.truncated, "cut")
            compare(b.toolTipText, longName, "the whole name in the tool tip")
            compare(child("gameEffectName3").text, "Third")
        }

        // The texts the page shows, with where they stand.
        function shownTexts(item) {
            if (!item.visible)
                return []
            let texts = []
            if (typeof item.text === "string" && item.text !== "") {
                const at = item.mapToItem(view, 0, 0)
                texts.push([item.text, at.x, at.y])
            }
            for (let i = 0; i < item.children.length; ++i)
                texts = texts.concat(shownTexts(item.children[i]))
            return texts
        }

        function test_setPrestBOnTheQK20ChangesNothingVisible() {
            showPage("QK20")
            view.setPrestA("Arena")
            compare(child("gameEffectPresetName").text, "Arena")
            const before = JSON.stringify(shownTexts(view))
            verify(before.includes("Arena"))
            view.setPrestB("Something else")
            view.setPrestC("And more")
            compare(JSON.stringify(shownTexts(view)), before, "nothing visible changed")
            compare(view.homeQK10.presetB, "Something else", "kept for the QK10 panel")
        }

        function test_theButtonsAskForOtherPages_data() {
            return [{ tag: "QK10", mixer: "QK10" }, { tag: "QK20", mixer: "QK20" }]
        }

        function test_theButtonsAskForOtherPages(data) {
            showPage(data.mixer)
            mouseClick(child("micSettingsButton"))
            verify(view.micSwitch)
            mouseClick(child("micSettingsButton"))
            verify(!view.micSwitch)
            const monitor = child("micMonitorLevelButton")
            compare(monitor.visible, data.mixer === "QK10")
            compare(child("mainOutputLevelText").visible, data.mixer === "QK20")
            if (monitor.visible) {
                mouseClick(monitor)
                verify(view.hpSwitch)
            }
            compare(child("micLevelLabel").toolTipText,
                    data.mixer === "QK20" ? "You can check the mic gain (sensitivity)."
                                          : "You can check the mic gain (sensitivity). Use the knob on the unit to adjust the level so that it will fall within the range labeled “OK.”")
            verify(child("outLevelLabel").toolTipText.startsWith("You can view the audio output level."))
        }
    }
}
