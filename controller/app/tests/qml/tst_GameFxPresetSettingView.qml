import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view"

// The game effect editor of one slot on the display over a simulated QK10:
// its controls on the slot's parameters, the two sub-editors behind EDIT and
// the switches that close them, a new preset's reset, the discard message
// when the slot goes away, the type lists on deactivation, and closing for
// quitting.
Item {
    id: root
    width: 960
    height: 540

    readonly property int chatOn: VXParamID.PARAM_BINAURAL_V_ONF
    readonly property int gameSoundOn: VXParamID.PARAM_BINAURAL_G_ONF
    readonly property int reverbOn: VXParamID.PARAM_BINAURAL_G_REV_ONF
    readonly property int reverbType: VXParamID.PARAM_BINAURAL_G_REV_TYPE
    readonly property int focusOn: VXParamID.PARAM_GAME_FX_ONF
    readonly property int focusType: VXParamID.PARAM_GAME_FX_TYPE
    readonly property int eqOn: VXParamID.PARAM_GAME_EQ_TOTAL_ONF
    readonly property var slotParameters: [chatOn, gameSoundOn, reverbOn, reverbType, focusOn, focusType, eqOn]
    readonly property int slot: 1

    ParameterModelBridge { id: bridge }

    // What the application holds of two values of the sub-editors.
    VXParameterAccessor {
        id: chatReverb
        paramID: VXParamID.PARAM_BINAURAL_V_REV_ONF
        channelNo: root.slot
    }
    VXParameterAccessor {
        id: eqBand5Gain
        paramID: VXParamID.PARAM_GAME_EQ_V2_5_G
        channelNo: root.slot
    }

    Component {
        id: editorComponent
        GameFxPresetSettingView {
            title: "GAME EFFECT SETTINGS"
            parentWidth: 960
            parentheight: 540
        }
    }

    TestCase {
        name: "GameFxPresetSettingView"
        when: windowShown

        property var editor

        function initTestCase() {
            verify(QKTestRig.plug("QK10"))
            verify(QKTestRig.waitUntilReady())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
        }

        function cleanup() {
            mouseMove(root, 950, 530)
        }

        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, slot) === value)
                return
            verify(QKTestRig.turnKnob(id, slot, value))
            tryVerify(() => QKTestRig.parameter(id, slot) === value, 5000)
        }

        function setAllOnMixer(values) {
            slotParameters.forEach((id, i) => setOnMixer(id, values[i]))
        }

        function part(name) {
            const found = findChild(editor.contentItem, name)
            verify(found, name)
            return found
        }

        function subPart(popup, name) {
            const found = findChild(popup.contentItem, name)
            verify(found, name)
            return found
        }

        // The editor made new over the slot with the mixer's values, opened
        // as the page opens it for an existing preset.
        function opened(values, properties) {
            setAllOnMixer(values || [0, 0, 0, 0, 0, 0, 0])
            editor = createTemporaryObject(editorComponent, root,
                                           Object.assign({ channelNo: slot, nowChannelNo: slot }, properties || {}))
            verify(editor)
            editor.setPresetName("Night")
            editor.open()
            tryCompare(editor, "opened", true, 5000)
            followsTheMixer()
            editor.localDirty = false
            return editor
        }

        // Until the controls show what the mixer holds (its changes arrive
        // after the editor was made).
        function followsTheMixer() {
            if (editor.channelNo < 0)
                return
            const shown = () => [part("chatSwitch").checked, part("gameSoundSwitch").checked,
                                 part("reverbSwitch").checked, part("reverbType").currentIndex,
                                 part("focusSwitch").checked, part("focusType").currentIndex,
                                 part("eqSwitch").checked].map(Number)
            const held = () => slotParameters.map(id => QKTestRig.parameter(id, editor.channelNo))
            tryVerify(() => JSON.stringify(shown()) === JSON.stringify(held()), 5000,
                      "the editor shows the mixer's values")
        }

        function clickOn(name) {
            const item = part(name)
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function clickBack(popup) {
            mouseClick(findChild(subPart(popup, "okCancel"), "ok"), 32, 20)
        }

        function openedList(name) {
            const list = part(name)
            mouseClick(list, 60, 15)
            tryCompare(list.popup, "opened", true, 5000)
            return list
        }

        function test_theLayout() {
            opened([1, 1, 1, 1, 1, 3, 1])
            const frames = [["chatFrame", 68, 70, "3D CHAT SPACE", "Voice Chat"],
                            ["gameSoundFrame", 156, 139, "QK SURROUND", "Game Sound"],
                            ["focusFrame", 332, 70, "FOCUS MODE"],
                            ["eqFrame", 420, 70, "EQ"]]
            for (const [name, y, height, title] of frames) {
                const frame = part(name)
                compare(Qt.rect(frame.x, frame.y, frame.width, frame.height), Qt.rect(160, y, 648, height), name)
                compare(frame.title, title)
            }
            compare(part("chatFrame").toolTipText.split(" ")[0], "You")
            compare(part("gameSoundFrame").toolTipText.split(" ")[0], "7.1-channel")
            compare(part("focusFrame").toolTipText.split(" ")[0], "For")
            compare(part("eqFrame").toolTipText.split(" ")[0], "Adjusts")
            for (const name of ["chatSwitch", "gameSoundSwitch", "focusSwitch", "eqSwitch"]) {
                const control = part(name)
                compare(Qt.rect(control.x, control.y, control.width, control.height), Qt.rect(234, 21, 54, 30), name)
            }
            compare(Qt.point(part("reverbSwitch").x, part("reverbSwitch").y), Qt.point(234, 90))
            compare(Qt.point(part("reverbType").x, part("reverbType").y), Qt.point(329, 90))
            compare(Qt.point(part("focusType").x, part("focusType").y), Qt.point(329, 21))
            compare(Qt.point(part("reverbLabel").x, part("reverbLabel").y), Qt.point(112, 91))
            compare(part("reverbLabel").text, "REVERB")
            const line = part("reverbLine")
            compare(Qt.rect(line.x, line.y, line.width, line.height), Qt.rect(112, 69, 535, 1))
            for (const [name, y] of [["chatEdit", 80], ["eqEdit", 433]]) {
                const button = part(name)
                compare(Qt.rect(button.x, button.y, button.width, button.height), Qt.rect(704, y, 90, 46), name)
                compare(button.text, "EDIT")
            }
            compare(part("reverbType").currentName, "ROOM")
            compare(part("focusType").currentName, "Search")
            waitForRendering(root)
            verify(QKTestRig.saveScreenshot(root, "game-fx-editor") !== "")

            const list = openedList("focusType")
            compare(list.popupY, -211, "the focus list pops up above its box")
            compare(list.count, 7)
            compare([...Array(list.count).keys()].map(i => list.textAt(i)),
                    ["Engage-M", "Engage-C", "Engage-R", "Search", "Dramatic", "Immersive", "Arena"])
            waitForRendering(root)
            verify(QKTestRig.saveScreenshot(root, "game-fx-editor-focus-list") !== "")
            list.popup.close()
            tryCompare(list.popup, "visible", false, 5000)
            const reverb = part("reverbType")
            compare([...Array(reverb.count).keys()].map(i => reverb.textAt(i)), ["HALL", "ROOM", "Immersive"])
        }

        // Each switch writes its parameter and marks the edit.
        function test_theSwitchesWriteTheSlotAndMarkTheEdit_data() {
            return [
                { tag: "voice chat", name: "chatSwitch", id: chatOn },
                { tag: "game sound", name: "gameSoundSwitch", id: gameSoundOn },
                { tag: "reverb", name: "reverbSwitch", id: reverbOn },
                { tag: "focus mode", name: "focusSwitch", id: focusOn },
                { tag: "EQ", name: "eqSwitch", id: eqOn },
            ]
        }

        function test_theSwitchesWriteTheSlotAndMarkTheEdit(data) {
            opened([0, 1, 0, 0, 0, 0, 0])
            const before = QKTestRig.parameter(data.id, slot)
            clickOn(data.name)
            tryVerify(() => QKTestRig.parameter(data.id, slot) === 1 - before, 5000)
            compare(part(data.name).checked, !before)
            verify(editor.localDirty)
            clickOn(data.name)
            tryVerify(() => QKTestRig.parameter(data.id, slot) === before, 5000)
            compare(part(data.name).checked, !!before)
        }

        function test_theTypeLists_data() {
            return [
                { tag: "reverb type", name: "reverbType", id: reverbType, pick: 2, shown: "Immersive", beyond: 3 },
                { tag: "focus type", name: "focusType", id: focusType, pick: 6, shown: "Arena", beyond: 50 },
            ]
        }

        // A choice writes the item's index; a value from the mixer moves the
        // list and marks the edit as well; a value beyond the list shows no
        // entry.
        function test_theTypeLists(data) {
            opened([0, 1, 1, 0, 1, 0, 0])
            const list = openedList(data.name)
            const item = list.popup.contentItem.itemAtIndex(data.pick)
            mouseClick(item, item.width / 2, item.height / 2)
            tryVerify(() => QKTestRig.parameter(data.id, slot) === data.pick, 5000)
            compare(list.currentName, data.shown)
            verify(editor.localDirty)

            editor.localDirty = false
            setOnMixer(data.id, 1)
            tryCompare(list, "currentIndex", 1, 5000)
            verify(editor.localDirty)

            setOnMixer(data.id, data.beyond)
            tryCompare(list, "currentIndex", -1, 5000)
            compare(list.currentName, "")
        }

        function test_theControlsFollowTheirSwitches() {
            opened([0, 1, 1, 0, 1, 0, 0])
            for (const name of ["reverbSwitch", "reverbType", "focusType"])
                verify(part(name).enabled, name)
            compare(part("reverbLabel").color, Qt.color("#e6e6e6"))
            verify(!part("chatEdit").enabled)
            verify(!part("eqEdit").enabled)

            setOnMixer(reverbOn, 0)
            tryCompare(part("reverbType"), "enabled", false, 5000)
            verify(part("reverbSwitch").enabled)
            setOnMixer(focusOn, 0)
            tryCompare(part("focusType"), "enabled", false, 5000)
            setOnMixer(chatOn, 1)
            tryCompare(part("chatEdit"), "enabled", true, 5000)
            setOnMixer(eqOn, 1)
            tryCompare(part("eqEdit"), "enabled", true, 5000)
        }

        function test_theSubEditorsOpenFromEditClicks_data() {
            return [
                { tag: "3D chat space", edit: "chatEdit", editor: "binauralEditor", title: "3D CHAT SPACE" },
                { tag: "game EQ", edit: "eqEdit", editor: "eqEditor", title: "GAME EFFECT EQ" },
            ]
        }

        function test_theSubEditorsOpenFromEditClicks(data) {
            opened([1, 1, 0, 0, 0, 0, 1])
            const sub = part(data.editor)
            editor.initializedBinaural = false
            clickOn(data.edit)
            tryCompare(sub, "opened", true, 5000)
            compare(sub.title, data.title)
            compare(sub.channelNo, slot)
            compare(sub.presetName, "Night")
            compare(subPart(sub, "nameField").text, "Night")
            verify(!sub.editEnable)
            verify(!sub.visibleClearButton)
            verify(!sub.popupType, "a return button instead of OK and CANCEL")
            compare(Qt.size(sub.width, sub.height), Qt.size(960, 540))
            compare(sub.localDirty, false)
            compare(editor.initializedBinaural, data.editor === "binauralEditor",
                    "the scene is prepared before it opens")
            waitForRendering(root)
            verify(QKTestRig.saveScreenshot(root, "game-fx-editor-" + data.editor) !== "")

            // A dirty edit there marks this editor.
            sub.localDirty = true
            verify(editor.localDirty)

            clickBack(sub)
            tryCompare(sub, "visible", false, 5000)
            verify(editor.visible)
        }

        function test_anEditButtonIsOffWhileItsSwitchIs_data() {
            return [
                { tag: "3D chat space", edit: "chatEdit", editor: "binauralEditor" },
                { tag: "game EQ", edit: "eqEdit", editor: "eqEditor" },
            ]
        }

        function test_anEditButtonIsOffWhileItsSwitchIs(data) {
            opened([0, 1, 0, 0, 0, 0, 0])
            clickOn(data.edit)
            verify(!part(data.editor).visible)
        }

        function test_aSwitchTurnedOffClosesItsSubEditor_data() {
            return [
                { tag: "game sound off closes the 3D chat space", edit: "chatEdit", editor: "binauralEditor",
                  id: gameSoundOn },
                { tag: "EQ off closes the game EQ", edit: "eqEdit", editor: "eqEditor", id: eqOn },
            ]
        }

        // The sub-editor covers the window, so the switch goes off on the
        // mixer.
        function test_aSwitchTurnedOffClosesItsSubEditor(data) {
            opened([1, 1, 1, 1, 0, 0, 1])
            const sub = part(data.editor)
            clickOn(data.edit)
            tryCompare(sub, "opened", true, 5000)
            setOnMixer(data.id, 0)
            tryCompare(sub, "visible", false, 5000)
            verify(editor.visible)
            if (data.id === gameSoundOn) {
                verify(!part("reverbSwitch").enabled)
                verify(!part("reverbType").enabled)
                compare(part("reverbLabel").color, Qt.color("gray"))
                waitForRendering(root)
                verify(QKTestRig.saveScreenshot(root, "game-fx-editor-game-sound-off") !== "")
            }
        }

        function test_turningTheChatSwitchOffLeavesThe3DEditorOpen() {
            opened([1, 1, 0, 0, 0, 0, 0])
            const sub = part("binauralEditor")
            clickOn("chatEdit")
            tryCompare(sub, "opened", true, 5000)
            setOnMixer(chatOn, 0)
            tryCompare(part("chatEdit"), "enabled", false, 5000)
            verify(sub.visible)
        }

        function test_aNewPresetShowsAnEmptyNameAndInitialValues() {
            setAllOnMixer([1, 1, 1, 2, 1, 4, 1])
            setOnMixer(chatReverb.paramID, 1)
            setOnMixer(eqBand5Gain.paramID, 300)
            tryVerify(() => chatReverb.value() === 1 && eqBand5Gain.value() === 300, 5000)
            editor = createTemporaryObject(editorComponent, root, { channelNo: slot, nowChannelNo: slot })
            followsTheMixer()
            editor.setPresetName("Night")
            editor.initializedBinaural = true
            editor.newPreset = true
            editor.open()
            tryCompare(editor, "opened", true, 5000)
            compare(part("nameField").text, "")
            compare(editor.presetName, "")
            for (const name of ["binauralEditor", "eqEditor"])
                compare(part(name).presetName, "", name)
            // Every default of these parameters is 0.
            for (const id of slotParameters)
                tryVerify(() => QKTestRig.parameter(id, slot) === 0, 5000, "parameter " + id)
            for (const name of ["chatSwitch", "gameSoundSwitch", "reverbSwitch", "focusSwitch", "eqSwitch"])
                tryCompare(part(name), "checked", false, 5000, name)
            tryCompare(part("reverbType"), "currentName", "HALL", 5000)
            tryCompare(part("focusType"), "currentName", "Engage-M", 5000)
            verify(editor.initializedBinaural, "the 3D scene was reset and prepared again")
            // The sub-editors reset theirs.
            tryVerify(() => QKTestRig.parameter(chatReverb.paramID, slot) === chatReverb.initial(), 5000)
            tryVerify(() => QKTestRig.parameter(eqBand5Gain.paramID, slot) === eqBand5Gain.initial(), 5000)
            compare(eqBand5Gain.initial(), 180)
            waitForRendering(root)
            verify(QKTestRig.saveScreenshot(root, "game-fx-editor-new-preset") !== "")

            // The reset changed the slot, so CANCEL asks and the page restores.
            verify(editor.localDirty)
            mouseClick(findChild(part("okCancel"), "cancel"), 32, 20)
            const question = part("confirmation")
            tryCompare(question, "opened", true, 5000)
            mouseClick(question.buttonAt(2), 54, 22)
            compare(editor.cancel, true)
            tryCompare(editor, "visible", false, 5000)
        }

        function test_setPresetNameNamesAllThree() {
            opened()
            editor.setPresetName("Arena Night")
            for (const popup of [editor, part("binauralEditor"), part("eqEditor")]) {
                compare(popup.presetName, "Arena Night")
                compare(popup.editText, "Arena Night")
            }
            compare(part("nameField").text, "Arena Night")
        }

        function test_theDiscardRule_data() {
            return [
                { tag: "another slot than the opened one", now: 1, from: 1, to: 2, shown: true, nowAfter: 2 },
                { tag: "no slot any more, none opened", now: -1, from: 0, to: -1, shown: true, nowAfter: -1 },
                { tag: "back to the opened slot", now: 1, from: 2, to: 1, shown: false, nowAfter: 1 },
                { tag: "a slot while none was opened", now: -1, from: 0, to: 1, shown: false, nowAfter: -1 },
                { tag: "the editor closed", now: 1, from: 1, to: 2, shown: false, nowAfter: 1, closed: true },
            ]
        }

        function test_theDiscardRule(data) {
            opened(undefined, { nowChannelNo: data.now, channelNo: data.from })
            if (data.closed) {
                editor.close()
                tryCompare(editor, "visible", false, 5000)
            }
            editor.channelNo = data.to
            compare(part("terminationMessage").visible, data.shown)
            compare(editor.nowChannelNo, data.nowAfter)
        }

        function test_changingTheSlotWhileOpenDiscardsTheEdit() {
            opened([1, 1, 0, 0, 0, 0, 1])
            const message = part("terminationMessage")
            let shown = 0
            message.aboutToShow.connect(() => ++shown)
            const binaural = part("binauralEditor")
            const eq = part("eqEditor")
            clickOn("chatEdit")
            tryCompare(binaural, "opened", true, 5000)
            eq.open()
            tryCompare(eq, "opened", true, 5000)

            editor.channelNo = 2
            tryCompare(message, "opened", true, 5000)
            compare(subPart(message, "upperLabel").text,
                    "GAME EFFECT was changed while editing the Effect, and the edit was discarded.")
            compare(message.specified, 3)
            verify(message.buttonAt(2).visible)
            compare(message.buttonAt(2).text, "CLOSE")
            verify(!message.buttonAt(0).visible)
            verify(!message.buttonAt(1).visible)
            waitForRendering(root)
            verify(QKTestRig.saveScreenshot(root, "game-fx-editor-discarded") !== "")

            // Only its button closes it.
            keyClick(Qt.Key_Escape)
            verify(message.visible)

            mouseClick(message.buttonAt(2), 54, 22)
            compare(editor.termination, true)
            tryCompare(editor, "visible", false, 5000)
            compare(binaural.visible, false)
            compare(eq.visible, false)
            compare(message.visible, false)
            compare(shown, 1)
            compare(editor.ok, false)
            compare(editor.cancel, false)
        }

        function test_closeTerminationMessageOnlyClosesAnOpenOne() {
            opened()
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

        function test_deactivationClosesAnOpenTypeList_data() {
            return [
                { tag: "reverb type", name: "reverbType" },
                { tag: "focus type", name: "focusType" },
            ]
        }

        function test_deactivationClosesAnOpenTypeList(data) {
            opened([0, 1, 1, 0, 1, 0, 0])
            const list = openedList(data.name)
            editor.deActive = true
            tryCompare(list.popup, "visible", false, 5000)
            compare(editor.deActive, false, "the mark is cleared at once")
            verify(editor.visible)
        }

        function test_setCloseAnswersCancel_data() {
            return [
                { tag: "nothing edited", edited: false },
                { tag: "an edit to discard", edited: true },
                { tag: "nothing edited, the 3D editor open", edited: false, sub: true },
                { tag: "an edit to discard, the 3D editor open", edited: true, sub: true },
            ]
        }

        function test_setCloseAnswersCancel(data) {
            opened([1, 1, 0, 0, 0, 0, 0])
            if (data.edited)
                clickOn("focusSwitch")
            const binaural = part("binauralEditor")
            if (data.sub) {
                clickOn("chatEdit")
                tryCompare(binaural, "opened", true, 5000)
            }
            editor.setClose()
            if (data.edited) {
                const question = part("confirmation")
                tryCompare(question, "opened", true, 5000)
                mouseClick(question.buttonAt(2), 54, 22)
            }
            tryCompare(editor, "visible", false, 5000)
            compare(binaural.visible, false)
            compare(editor.ok, false, "never saved on the way out")
            compare(editor.cancel, data.edited)
            compare(editor.willClose, !data.edited)
        }
    }
}
