import QtQuick
import QtQuick.Controls
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"

// The microphone effect page on the display over a simulated QK10 and QK20,
// with the factory voice presets and the shipped "Custom 1" and "Custom 2":
// each model's layout, which preset each slot's list shows for what the
// mixer's blocks report, choosing in the lists, the button functions, the
// editors' store and cancel, the SE and echo levels and their names for the
// Stream Deck, and RESET's category, judged by the files and by what the
// mixer holds and received.
Item {
    id: root
    width: 960
    height: 540

    readonly property int wet: VXParamID.PARAM_VOICE_REV_WET
    readonly property int func1: VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC1
    readonly property int func2: VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC2
    readonly property int voiceOnf1: VXParamID.PARAM_PRESET_VOICE_ONF1
    readonly property int voiceOnf2: VXParamID.PARAM_PRESET_VOICE_ONF2
    readonly property int dirtyMicFx: VXParamID.PARAM_DIRTY_FLAG_MIC_FX
    readonly property int reverbOnf: VXParamID.PARAM_VOICE_REV_ONF
    readonly property var voiceNames: ["Soprano voice", "Alto voice", "Tenor voice", "Bass voice", "Radio voice",
                                       "Sing", "Custom 1", "Custom 2"]
    // The reverb mix each shipped preset carries (the preset writer's); the
    // custom presets carry the default.
    readonly property var shippedWet: ({ "Soprano voice": 10, "Alto voice": 20, "Tenor voice": 30, "Bass voice": 40,
                                         "Radio voice": 50, "Sing": 60, "Custom 1": 64, "Custom 2": 64 })
    readonly property string userFolder: GmPreset.presetPass(true, "/Velmor/QK/Presets/01 Mic Effect")

    Model0000Style { id: qk10 }
    Model0001Style { id: qk20 }

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    ParameterModelBridge { id: bridge }
    FileAccessor { id: files }
    FunctionAccessor { id: functions }
    PresetNameAccessor {
        id: names
        paramID: PresetNameID.PARAM_PRESET_VOICE_NAME
    }
    VXParameterAccessor {
        id: probe
    }

    Component {
        id: viewComponent
        MicFxView {}
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "openSaveToPopup_Setting" }
    }

    TestCase {
        name: "MicFxView"
        when: windowShown

        property var view
        property string plugged: ""

        function initTestCase() {
            QKTestRig.clearSettings()
            verify(QKTestRig.installFactoryPresets())
            GmPreset.installUserPreset()
            compare(voicePresets().map(p => p.key).filter(key => voiceNames.includes(key)).sort(),
                    voiceNames.slice().sort())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
            Style.current = Style.backup
        }

        // The next test starts from the shipped custom presets, with both
        // blocks on a factory preset.
        function cleanup() {
            mouseMove(root, 5, 5)
            QKApplication.loadingPreset = false
            for (const preset of voicePresets().filter(p => p.path.startsWith(userFolder)))
                verify(GmPreset.deleteFile(preset.path))
            GmPreset.installUserPreset()
            if (plugged !== "") {
                holds(0, "Soprano voice")
                if (plugged === "QK10")
                    holds(1, "Soprano voice")
            }
        }

        function use(model) {
            if (plugged === model)
                return
            QKTestRig.unplug()
            plugged = ""
            verify(QKTestRig.plug(model))
            verify(QKTestRig.waitUntilReady())
            plugged = model
        }

        function open(model) {
            use(model)
            Style.current = model === "QK20" ? qk20 : qk10
            view = createTemporaryObject(viewComponent, root, { backImage: "qrc:/images/back.svg" })
            verify(view)
            waitForRendering(view)
        }

        function voicePresets() {
            return GmPreset.presetList(GmPreset.PresetType_MicFx)
        }

        function pathOf(name) {
            const preset = voicePresets().find(p => p.key === name)
            verify(preset, name)
            return preset.path
        }

        // Turned on the mixer, until the application holds it too.
        function setOnMixer(id, value, channel) {
            const ch = channel || 0
            if (QKTestRig.parameter(id, ch) !== value)
                verify(QKTestRig.turnKnob(id, ch, value))
            tryVerify(() => QKTestRig.parameter(id, ch) === value, 5000)
            probe.paramID = id
            probe.channelNo = ch
            tryVerify(() => probe.value() === value, 5000, "the application holds " + id + " = " + value)
        }

        // The mixer's block takes the preset with its name, as after choosing
        // it.
        function holds(block, name) {
            const path = pathOf(name)
            names.setName(path, block)
            files.setPresetVoicePreset(path, block)
            tryVerify(() => QKTestRig.presetName(PresetNameID.PARAM_PRESET_VOICE_NAME, block).name === name, 5000,
                      "block " + block + " holds " + name)
            tryVerify(() => QKTestRig.parameter(wet, block) === shippedWet[name], 5000)
        }

        function mixerName(block) {
            const held = QKTestRig.presetName(PresetNameID.PARAM_PRESET_VOICE_NAME, block)
            return held.name + ", attribute " + held.attribute
        }

        // The reverb mix a preset file carries: loaded into the block, which
        // first holds another value.
        function fileWet(path, block) {
            setOnMixer(wet, 1, block)
            files.setPresetVoicePreset(path, block)
            tryVerify(() => QKTestRig.parameter(wet, block) !== 1, 5000, "the file reached the mixer")
            return QKTestRig.parameter(wet, block)
        }

        function received(kind) {
            return QKTestRig.received().filter(r => r.kind === kind)
        }

        function writes(id, from) {
            return QKTestRig.received().filter(r => r.kind === QKTestRig.SetParameter && r.id === id)
                                       .slice(from).map(r => r.value)
        }

        // Everything sent before the check-dirty request has reached the
        // mixer once the request has.
        function barrier() {
            const before = received(QKTestRig.CheckDirty).length
            functions.sendCheckDirty(0)
            tryVerify(() => received(QKTestRig.CheckDirty).length > before, 5000)
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found, name)
            return found
        }

        function position(item) {
            return item.mapToItem(view, 0, 0)
        }

        function chooseInList(list, name) {
            mouseClick(list, 65, 15)
            tryCompare(list.popup, "opened", true, 5000)
            const index = list.names().indexOf(name)
            verify(index >= 0, name)
            const row = list.popup.contentItem.itemAtIndex(index)
            verify(row, name)
            mouseClick(row, 20, 15)
            tryCompare(list.popup, "visible", false, 5000)
            compare(list.currentName, name)
        }

        function openEditor(block) {
            mouseClick(child(view, "editButton" + (block + 1)))
            const editor = block === 0 ? view.editor1 : view.editor2
            tryVerify(() => editor.opened, 5000, "the editor opens")
            return editor
        }

        // The reverb mix turned to its top in the editor, as a user clicks the
        // far end of its track.
        function editMix(editor, block) {
            setOnMixer(reverbOnf, 1, block)
            editor.refreshValue()
            const reverbTab = child(editor.contentItem, "reverbTab")
            const title = child(reverbTab, "title")
            mouseClick(title, title.width / 2, title.height / 2)
            const slider = child(child(editor.contentItem, "reverb"), "row3").slider
            tryVerify(() => slider.visible && slider.enabled, 5000, "the reverb shown and on")
            mouseClick(slider, slider.sliderX + slider.sliderWidth + slider.handleWidth - 1, slider.sliderY + 12)
            verify(editor.localDirty)
            tryVerify(() => QKTestRig.parameter(wet, block) === 127, 5000)
        }

        function clickEditor(editor, button) {
            mouseClick(child(child(editor.contentItem, "okCancel"), button), 32, 20)
        }

        function answer(popup, index) {
            tryVerify(() => popup.opened, 10000, popup.objectName + " opens")
            mouseClick(popup.buttonAt(index))
            tryVerify(() => !popup.visible, 5000)
        }

        function test_theLayoutByModel_data() {
            return [
                { tag: "QK10", model: "QK10", voice1: Qt.point(505, 108), edit1: Qt.point(682, 99), frame2Y: 208,
                  frame2Height: 158, echoY: 396, echoHeight: 111, title: "VOICE CHANGER 2",
                  voice1Names: voiceNames, qk10Only: true },
                { tag: "QK20", model: "QK20", voice1: Qt.point(540, 170), edit1: Qt.point(704, 163), frame2Y: 68,
                  frame2Height: 236, echoY: 342, echoHeight: 70, title: "VOICE CHANGER",
                  voice1Names: voiceNames.filter(name => name !== "Custom 2"), qk10Only: false }
            ]
        }

        function test_theLayoutByModel(data) {
            use(data.model)
            setOnMixer(data.qk10Only ? func2 : func1, 0)
            open(data.model)
            compare(view.name, "MIC EFFECT")
            compare(view.markParamID, dirtyMicFx)
            compare(position(view.voice1List), data.voice1)
            compare(position(child(view, "editButton1")), data.edit1)
            const frame2 = child(view, "voice2Frame")
            compare([frame2.y, frame2.height, frame2.title, frame2.title2], [data.frame2Y, data.frame2Height,
                                                                               data.title, "SE"])
            const echo = child(view, "echoFrame")
            compare([echo.y, echo.height, echo.title], [data.echoY, data.echoHeight, "ECHO"])
            compare(child(view, "voice1Frame").visible, data.qk10Only)
            compare(view.voice2List.visible, data.qk10Only)
            compare(child(view, "editButton2").visible, data.qk10Only)
            compare(child(view, "func2VoiceRadio").visible, data.qk10Only)
            for (const name of ["effectChoice", "voiceSwitch", "seButton", "echoButton"])
                compare(child(view, name).visible, !data.qk10Only, name)
            compare(view.voice1List.names(), data.voice1Names)
            compare(view.voice2List.names(), voiceNames)
            compare(QKApplication.micFxVoicePresetList.map(p => p.key), voiceNames)
            compare(view.voice1List.currentName, "Soprano voice")
            compare(QKApplication.micEffectVo1CurrentPreset, "Soprano voice")
            if (data.qk10Only) {
                compare(position(view.voice2List), Qt.point(160 + 345, 208 + 31))
                compare(position(child(view, "editButton2")), Qt.point(682, 230))
                compare(position(child(view, "func2VoiceRadio")), Qt.point(160 + 129, 208 + 31))
                compare(position(child(view, "func2SeRadio")), Qt.point(160 + 129, 208 + 97))
            } else {
                compare(position(child(view, "micEffectButton")), Qt.point(160 + 18, 68 + 15))
                const choice = child(view, "effectChoice")
                compare(position(child(choice, "voiceRadio")), Qt.point(160 + 28, 68 + 103))
                compare(position(child(choice, "seRadio")), Qt.point(160 + 28, 68 + 179))
                compare(position(child(view, "typeLabel")), Qt.point(160 + 91, 68 + 27))
                compare(position(child(view, "voiceSwitch")), Qt.point(250, 170))
                compare(position(child(view, "seButton")), Qt.point(250, 247))
                compare(position(child(view, "echoButton")), Qt.point(160 + 18, 342 + 10))
            }
            // The display shows the voice changer chosen.
            const chosen = data.qk10Only ? child(view, "func2VoiceRadio") : child(child(view, "effectChoice"), "voiceRadio")
            tryVerify(() => Qt.colorEqual(QKTestRig.serverPixel(chosen, 15, 15), Style.current.venderColor), 5000,
                      "the radio's dot shows " + QKTestRig.serverPixel(chosen, 15, 15))
            waitForRendering(view)
            QKTestRig.saveScreenshot(view, "MicFxView_" + data.model)
        }

        // The mixer's blocks name their presets: each list shows its block's.
        function test_theListsFollowTheMixer() {
            use("QK10")
            holds(0, "Bass voice")
            holds(1, "Custom 2")
            open("QK10")
            compare(view.voice1List.currentName, "Bass voice")
            compare(view.voice2List.currentName, "Custom 2")
            compare(QKApplication.micEffectVo1CurrentPreset, "Bass voice")
            compare(QKApplication.micEffectVo2CurrentPreset, "Custom 2")
            verify(view.initMenuItem)
            compare(QKTestRig.parameter(wet, 0), shippedWet["Bass voice"], "showing sends nothing")
        }

        // A user preset the mixer names but no file has is written from the
        // block's data and chosen in the block's list.
        function test_aMissingUserPresetIsCreated_data() {
            return [
                { tag: "slot 1", model: "QK10", block: 0, name: "Custom 1" },
                { tag: "slot 2", model: "QK10", block: 1, name: "Custom 2" },
                { tag: "the QK20's slot", model: "QK20", block: 0, name: "Custom 1" }
            ]
        }

        function test_aMissingUserPresetIsCreated(data) {
            use(data.model)
            holds(data.block, data.name)
            setOnMixer(wet, 77, data.block)
            verify(GmPreset.deleteFile(pathOf(data.name)))
            verify(!voicePresets().some(p => p.key === data.name))
            open(data.model)
            const made = voicePresets().find(p => p.key === data.name)
            verify(made, "the preset is written again")
            verify(made.path.startsWith(userFolder), made.path)
            compare(made.type, 2)
            const list = data.block === 0 ? view.voice1List : view.voice2List
            compare(list.currentName, data.name)
            compare(list.path(), made.path)
            compare(mixerName(data.block), data.name + ", attribute 2")
            compare(fileWet(made.path, data.block), 77, "the file holds the block's data")
        }

        // A factory preset the mixer names but no list has: the block takes
        // the list's first preset.
        function test_anUnknownFactoryNameGivesTheFirstPreset() {
            use("QK10")
            holds(0, "Alto voice")
            const sing = pathOf("Sing")
            verify(GmPreset.setFrieandName(sing, "Ghost", true))
            names.setName(sing, 1)
            files.setPresetVoicePreset(sing, 1)
            tryVerify(() => QKTestRig.presetName(PresetNameID.PARAM_PRESET_VOICE_NAME, 1).name === "Ghost", 5000)
            verify(GmPreset.setFrieandName(sing, "Sing", true))
            open("QK10")
            compare(view.voice1List.currentName, "Alto voice")
            compare(view.voice2List.currentName, "Soprano voice")
            tryVerify(() => QKTestRig.parameter(wet, 1) === shippedWet["Soprano voice"], 5000)
            compare(QKTestRig.parameter(wet, 0), shippedWet["Alto voice"])
        }

        // Choosing sends the preset to its slot's block; on the QK20 the
        // voice changer goes on, on the QK10 slot 2 takes the second button
        // back from the SE, unless presets are being loaded.
        function test_choosingSendsThePreset_data() {
            return [
                { tag: "QK20 slot 1", model: "QK20", block: 0, loading: false, onf: voiceOnf1, on: [1] },
                { tag: "QK20 slot 1 while loading", model: "QK20", block: 0, loading: true, onf: voiceOnf1, on: [] },
                { tag: "QK10 slot 1", model: "QK10", block: 0, loading: false, onf: voiceOnf1, on: [], func2: [] },
                { tag: "QK10 slot 2", model: "QK10", block: 1, loading: false, onf: voiceOnf1, on: [], func2: [0] },
                { tag: "QK10 slot 2 while loading", model: "QK10", block: 1, loading: true, onf: voiceOnf1, on: [],
                  func2: [] }
            ]
        }

        function test_choosingSendsThePreset(data) {
            use(data.model)
            setOnMixer(voiceOnf1, 0)
            setOnMixer(func2, 1)
            open(data.model)
            const otherWet = QKTestRig.parameter(wet, 1 - data.block)
            const from = [writes(data.onf, 0).length, writes(func2, 0).length]
            QKApplication.loadingPreset = data.loading
            const list = data.block === 0 ? view.voice1List : view.voice2List
            chooseInList(list, "Radio voice")
            tryVerify(() => QKTestRig.parameter(wet, data.block) === shippedWet["Radio voice"], 5000)
            compare(mixerName(data.block), "Radio voice, attribute 1")
            compare(data.block === 0 ? QKApplication.micEffectVo1CurrentPreset
                                     : QKApplication.micEffectVo2CurrentPreset, "Radio voice")
            barrier()
            compare(writes(data.onf, from[0]), data.on)
            if (data.func2 !== undefined)
                compare(writes(func2, from[1]), data.func2)
            if (data.model === "QK10")
                compare(QKTestRig.parameter(wet, 1 - data.block), otherWet, "the other block keeps its own")
        }

        // A user preset whose data the mixer's model refuses: the block keeps
        // its name, the file stays as it was, and the page says so.
        function test_aPresetTheModelRefusesIsReported() {
            use("QK20")
            const path = pathOf("Custom 1")
            verify(QKTestRig.halvePresetData(path))
            const file = QKTestRig.fileContent(path)
            open("QK20")
            const held = mixerName(0)
            chooseInList(view.voice1List, "Custom 1")
            const popup = child(view, "presetNotLoaded")
            tryVerify(() => popup.opened, 5000, "the page tells that the preset was not loaded")
            compare(popup.upperText, "The preset could not be loaded")
            compare(QKTestRig.fileContent(path), file)
            barrier()
            compare(mixerName(0), held)
            QKTestRig.saveScreenshot(root, "mic_fx_preset_not_loaded")
            answer(popup, 2)
        }

        // The Stream Deck names a preset of slot 1: it is chosen; a name
        // the list lacks is taken back.
        function test_theStreamDeckChoosesVoice1_data() {
            return [
                { tag: "QK10", model: "QK10" },
                { tag: "QK20", model: "QK20" }
            ]
        }

        function test_theStreamDeckChoosesVoice1(data) {
            open(data.model)
            QKApplication.micEffectVo1CurrentPreset = "Bass voice"
            compare(view.voice1List.currentName, "Bass voice")
            tryVerify(() => QKTestRig.parameter(wet, 0) === shippedWet["Bass voice"], 5000)
            compare(mixerName(0), "Bass voice, attribute 1")
            QKApplication.micEffectVo1CurrentPreset = data.model === "QK20" ? "Custom 2" : "Nowhere"
            compare(QKApplication.micEffectVo1CurrentPreset, "Bass voice")
            compare(view.voice1List.currentName, "Bass voice")
        }

        // OK in the editor stores the slot as its custom preset, asked first
        // unless the question is suppressed; the QK20's one slot stores
        // "Custom 1".
        function test_theEditorStoresTheCustomPreset_data() {
            return [
                { tag: "QK20, asked", model: "QK20", block: 0, suppressed: false, name: "Custom 1",
                  text: "It will be stored as a Custom1 Preset." },
                { tag: "QK20, suppressed", model: "QK20", block: 0, suppressed: true, name: "Custom 1" },
                { tag: "QK10 slot 2, asked", model: "QK10", block: 1, suppressed: false, name: "Custom 2",
                  text: "It will be stored as a Custom2 Preset." }
            ]
        }

        function test_theEditorStoresTheCustomPreset(data) {
            use(data.model)
            holds(data.block, "Tenor voice")
            open(data.model)
            view.notNextPreset = data.suppressed
            const otherCustom = data.name === "Custom 1" ? "Custom 2" : "Custom 1"
            const otherBefore = fileWet(pathOf(otherCustom), data.block)
            holds(data.block, "Tenor voice")
            const editor = openEditor(data.block)
            verify(QKApplication.blockMicEffectCommand)
            compare(editor.path, pathOf("Tenor voice"))
            editMix(editor, data.block)
            const checks = received(QKTestRig.CheckDirty).length
            clickEditor(editor, "ok")
            if (!data.suppressed) {
                const question = data.block === 0 ? view.storeQuestion1 : view.storeQuestion2
                tryVerify(() => question.opened, 5000)
                compare(question.upperText, data.text)
                verify(editor.visible, "the editor waits for the answer")
                waitForRendering(view)
                QKTestRig.saveScreenshot(view, "MicFxView_" + data.model + "_storeQuestion")
                mouseClick(question.getCheckBox())
                answer(question, 2)
                verify(view.notNextPreset, "the box's choice is kept")
            }
            tryVerify(() => !editor.visible, 5000)
            verify(!QKApplication.blockMicEffectCommand)
            const list = data.block === 0 ? view.voice1List : view.voice2List
            compare(list.currentName, data.name)
            compare(mixerName(data.block), data.name + ", attribute 2")
            tryVerify(() => received(QKTestRig.CheckDirty).slice(checks).some(r => r.number === 2), 5000)
            const stored = voicePresets().filter(p => p.key === data.name)
            compare(stored.length, 1)
            verify(stored[0].path.startsWith(userFolder))
            compare(fileWet(stored[0].path, data.block), 127)
            compare(fileWet(pathOf(otherCustom), data.block), otherBefore, "the other custom preset is kept")
            if (data.model === "QK20")
                compare(view.voice1List.names(), voiceNames.filter(name => name !== "Custom 2"))
        }

        // Storing slot 1's "Custom 1" gives block 1 the new data when slot 2
        // shows "Custom 1" too, and nothing otherwise.
        function test_storingKeepsTheOtherSlotInStep_data() {
            return [
                { tag: "slot 2 on Custom 1", slot2: "Custom 1", block1: 127 },
                { tag: "slot 2 on another preset", slot2: "Alto voice", block1: 20 }
            ]
        }

        function test_storingKeepsTheOtherSlotInStep(data) {
            use("QK10")
            holds(0, "Custom 1")
            holds(1, data.slot2)
            open("QK10")
            compare(view.voice2List.currentName, data.slot2)
            view.notNextPreset = true
            const editor = openEditor(0)
            editMix(editor, 0)
            clickEditor(editor, "ok")
            tryVerify(() => !editor.visible, 5000)
            tryVerify(() => QKTestRig.parameter(wet, 1) === data.block1, 5000)
            barrier()
            compare(QKTestRig.parameter(wet, 1), data.block1)
            compare(view.voice2List.currentName, data.slot2)
            compare(view.voice1List.currentName, "Custom 1")
        }

        // CANCEL after a change gives the block its chosen preset back.
        function test_cancelRestoresTheSlotsPreset_data() {
            return [
                { tag: "slot 1", block: 0 },
                { tag: "slot 2", block: 1 }
            ]
        }

        function test_cancelRestoresTheSlotsPreset(data) {
            use("QK10")
            holds(data.block, "Tenor voice")
            open("QK10")
            const editor = openEditor(data.block)
            editMix(editor, data.block)
            clickEditor(editor, "cancel")
            answer(child(editor.contentItem, "confirmation"), 2)
            tryVerify(() => !editor.visible, 5000)
            tryVerify(() => QKTestRig.parameter(wet, data.block) === shippedWet["Tenor voice"], 5000)
            compare(QKTestRig.parameter(wet, 1 - data.block), shippedWet["Soprano voice"])
            compare(voicePresets().filter(p => p.key === "Tenor voice").length, 1)
        }

        // EDIT of slot 2 takes the second button for the voice changer and
        // switches it on; the mixer giving the button to the SE closes the
        // editor.
        function test_func2ToSeClosesEditor2() {
            use("QK10")
            setOnMixer(func2, 1)
            setOnMixer(voiceOnf2, 0)
            open("QK10")
            verify(child(view, "func2SeRadio").buttonID.checked)
            const editor = openEditor(1)
            tryVerify(() => QKTestRig.parameter(func2, 0) === 0, 5000, "the voice changer takes the button")
            tryVerify(() => QKTestRig.parameter(voiceOnf2, 0) === 1, 5000, "and is on")
            verify(child(view, "func2VoiceRadio").buttonID.checked)
            setOnMixer(func2, 1)
            tryVerify(() => !editor.visible, 5000)
            verify(child(view, "func2SeRadio").buttonID.checked)
            verify(!QKApplication.blockMicEffectCommand)
        }

        // The voice changer turned off on the mixer, or another preset
        // named on the Stream Deck, ends the edit: the termination message,
        // whose CLOSE gives the block the editor's file.
        function test_anEditEndedUnderTheEditor_data() {
            return [
                { tag: "QK20 voice changer off", model: "QK20", block: 0, onf: voiceOnf1, back: "Sing" },
                { tag: "QK10 voice changer 2 off", model: "QK10", block: 1, onf: voiceOnf2, back: "Sing" },
                { tag: "QK10 slot 1 named on the Stream Deck", model: "QK10", block: 0, named: "Bass voice",
                  back: "Bass voice" }
            ]
        }

        function test_anEditEndedUnderTheEditor(data) {
            use(data.model)
            holds(data.block, "Sing")
            open(data.model)
            const editor = openEditor(data.block)
            editMix(editor, data.block)
            if (data.named) {
                QKApplication.micEffectVo1CurrentPreset = data.named
                compare(editor.path, pathOf(data.named))
            } else {
                tryVerify(() => QKTestRig.parameter(data.onf, 0) === 1, 5000, "EDIT switched it on")
                setOnMixer(data.onf, 0)
            }
            const message = child(editor.contentItem, "terminationMessage")
            tryVerify(() => message.opened, 5000)
            compare(message.upperText, "MIC EFFECT was changed while editing the Effect, and the edit was discarded.")
            waitForRendering(view)
            QKTestRig.saveScreenshot(view, "MicFxView_" + data.model + "_terminated")
            mouseClick(message.buttonAt(2))
            tryVerify(() => !editor.visible, 5000)
            tryVerify(() => QKTestRig.parameter(wet, data.block) === shippedWet[data.back], 5000)
            verify(!QKApplication.blockMicEffectCommand)
        }

        // The QK10's radios give the second button to the voice changer or
        // the SE; the page made over a mixer writes nothing of it.
        function test_theQK10RadiosWriteFunc2() {
            use("QK10")
            setOnMixer(func2, 1)
            const from = writes(func2, 0).length
            open("QK10")
            barrier()
            compare(writes(func2, from), [])
            const frame = child(view, "voice2Frame")
            verify(frame.selectTitle2)
            mouseClick(child(view, "func2VoiceRadio").buttonID)
            tryVerify(() => QKTestRig.parameter(func2, 0) === 0, 5000)
            verify(!frame.selectTitle2)
            mouseClick(child(view, "func2SeRadio").buttonID)
            tryVerify(() => QKTestRig.parameter(func2, 0) === 1, 5000)
            verify(frame.selectTitle2)
            setOnMixer(func2, 0)
            tryVerify(() => child(view, "func2VoiceRadio").buttonID.checked, 5000)
        }

        // The QK20's radios rebind the effect button as on the home page.
        function test_theQK20RadiosWriteFunc1() {
            use("QK20")
            setOnMixer(func1, 0)
            open("QK20")
            const effect = child(view, "micEffectButton")
            compare(effect.paramID, voiceOnf1)
            mouseClick(child(child(view, "effectChoice"), "seRadio").buttonID)
            tryVerify(() => QKTestRig.parameter(func1, 0) === 1, 5000)
            compare(effect.paramID, VXParamID.PARAM_SE_ONF)
            compare(child(view, "typeLabel").text, "SE")
            verify(child(view, "voice2Frame").selectTitle2)
            mousePress(child(view, "seButton"), 27, 15)
            tryVerify(() => QKTestRig.parameter(VXParamID.PARAM_SE_ONF, 0) === 1, 5000)
            verify(effect.onValue, "the SE button shows on the effect button")
            mouseRelease(child(view, "seButton"), 27, 15)
            tryVerify(() => QKTestRig.parameter(VXParamID.PARAM_SE_ONF, 0) === 0, 5000)
            setOnMixer(func1, 0)
            tryCompare(effect, "paramID", voiceOnf1, 5000)
        }

        // The hidden lists name the levels for the Stream Deck; their index
        // is the parameter's value both ways.
        function test_theLevelNames_data() {
            return [
                { tag: "SE", level: "seLevel", id: VXParamID.PARAM_SE_LEVEL, published: "micFxSePresetList",
                  names: ["Low", "Medium", "High"] },
                { tag: "echo", level: "echoLevel", id: VXParamID.PARAM_ECHO_TIME, published: "micFxEchoPresetList",
                  names: ["Short", "Middle", "Long"] }
            ]
        }

        function test_theLevelNames(data) {
            use("QK10")
            setOnMixer(data.id, 1)
            open("QK10")
            const level = view[data.level]
            compare(QKApplication[data.published].map(p => p.key), data.names)
            tryCompare(level.nameList, "currentText", data.names[1], 5000)
            verify(!level.nameList.visible)
            compare(child(level, "slider").value, 1)
            for (const value of [2, 0]) {
                setOnMixer(data.id, value)
                tryCompare(level.nameList, "currentText", data.names[value], 5000)
                compare(child(level, "slider").value, value)
            }
            level.nameList.currentIndex = 2
            tryVerify(() => QKTestRig.parameter(data.id, 0) === 2, 5000)
        }

        function test_resetDiscardsTheMicEffectArea_data() {
            return [
                { tag: "flag set", clearedWhileAsking: false, sent: [2] },
                { tag: "flag cleared while asking", clearedWhileAsking: true, sent: [0] }
            ]
        }

        function test_resetDiscardsTheMicEffectArea(data) {
            open("QK10")
            setOnMixer(dirtyMicFx, 1)
            const resetButton = child(view, "resetButton")
            tryVerify(() => resetButton.visible, 5000, "RESET shown with the changed mark")
            child(view, "resetPopup").notNext = false
            const discards = () => received(QKTestRig.DiscardConfig).map(r => r.number)
            const from = discards().length
            mouseClick(resetButton)
            const popup = child(view, "resetPopup")
            tryVerify(() => popup.opened, 5000)
            if (data.clearedWhileAsking) {
                setOnMixer(dirtyMicFx, 0)
                tryVerify(() => !child(view, "changedMark").visible, 5000)
            }
            mouseClick(popup.buttonAt(2))
            tryVerify(() => discards().length > from, 5000)
            barrier()
            compare(discards().slice(from), data.sent)
        }

        // The application's close answers an open editor: OK when the store
        // question is suppressed, else CANCEL; then the shell asks again.
        function test_closingTheApplicationAnswersTheEditor_data() {
            return [
                { tag: "suppressed: stored", suppressed: true, stored: 127 },
                { tag: "asked: cancelled", suppressed: false, stored: 64 }
            ]
        }

        function test_closingTheApplicationAnswersTheEditor(data) {
            use("QK10")
            holds(0, "Alto voice")
            open("QK10")
            const spy = createTemporaryObject(spyComponent, root, { target: view })
            verify(!view.closeSetting(), "no editor open")
            view.notNextPreset = data.suppressed
            const editor = openEditor(0)
            editMix(editor, 0)
            verify(view.closeSetting())
            if (!data.suppressed) {
                const confirmation = child(editor.contentItem, "confirmation")
                tryVerify(() => confirmation.opened, 5000, "the edit's question")
                compare(spy.count, 0, "the close waits for the answer")
                answer(confirmation, 2)
                tryVerify(() => QKTestRig.parameter(wet, 0) === shippedWet["Alto voice"], 5000, "undone")
            }
            tryVerify(() => !editor.visible, 5000)
            compare(spy.count, 1)
            verify(!editor.closeApp)
            compare(fileWet(pathOf("Custom 1"), 1), data.stored)
        }

        // The shell's close of the page's popups also forgets that the
        // mixer's names were read.
        function test_closeConfirmation() {
            open("QK10")
            verify(view.initMenuItem)
            const editor = openEditor(1)
            view.closeConfirmation()
            tryVerify(() => !editor.visible, 5000)
            verify(!view.initMenuItem)
            verify(!QKApplication.blockMicEffectCommand)
        }
    }
}
