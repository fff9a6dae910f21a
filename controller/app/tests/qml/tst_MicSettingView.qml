import QtQuick
import QtQuick.Controls
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"
import "qrc:/view/common/Utf8.js" as Utf8

// The microphone settings page on the display over a simulated QK10 and
// QK20, with the factory presets and the shipped "Custom" installed: each
// model's layout, which preset the page picks for what the mixer reports,
// choosing with the EQ off, the editor's store of "Custom" with and without
// its question, the Stream Deck's choice, the switches and their levels,
// the application's close, and RESET's category, judged by the files and by
// what the mixer received.
Item {
    id: root
    width: 960
    height: 540

    readonly property int eqOnf: VXParamID.PARAM_MIC_EQ_ONF
    readonly property int gain1: VXParamID.PARAM_MIC_EQ_V2_1_G
    readonly property int dirtyMic: VXParamID.PARAM_DIRTY_FLAG_MIC
    readonly property string presetPass: "/Velmor/QK/Presets/01 Mic Input"
    readonly property var shownNames: ["Headset Mic.", "Dynamic Mic.", "Condenser Mic.", "Custom"]
    // The first band's gain each factory preset carries (the factory writer's),
    // and the default the shipped "Custom" carries.
    readonly property var factoryGains: [190, 200, 210]
    readonly property int customGain: 140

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
        id: mixerName
        paramID: PresetNameID.PARAM_MIC_EQ_NAME
    }
    VXParameterAccessor {
        id: localGain
        paramID: VXParamID.PARAM_MIC_EQ_V2_1_G
        channelNo: 0
    }

    Component {
        id: viewComponent
        MicSettingView {}
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "openSaveToPopup_Setting" }
    }

    TestCase {
        name: "MicSettingView"
        when: windowShown

        property var view
        property string plugged: ""

        function initTestCase() {
            QKTestRig.clearSettings()
            verify(QKTestRig.installFactoryPresets())
            GmPreset.installUserPreset()
            compare(listed().map(p => p.key).sort(), shownNames.slice().sort())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
            Style.current = Style.backup
        }

        // The next test starts from the shipped presets, with the mixer on
        // the first factory preset.
        function cleanup() {
            mouseMove(root, 5, 5)
            QKApplication.loadingPreset = false
            QKApplication.micSettingsCurrentPreset = ""
            for (const preset of userPresets())
                GmPreset.deleteFile(preset.path)
            GmPreset.installUserPreset()
            if (plugged !== "")
                mixerOnFirst()
        }

        function mixerOnFirst() {
            mixerOn(pathOf("Headset Mic."), factoryGains[0])
        }

        function use(model) {
            if (plugged === model)
                return
            QKTestRig.unplug()
            plugged = ""
            verify(QKTestRig.plug(model))
            verify(QKTestRig.waitUntilReady())
            plugged = model
            mixerOnFirst()
        }

        function open(model) {
            use(model)
            Style.current = model === "QK20" ? qk20 : qk10
            view = createTemporaryObject(viewComponent, root, { backImage: "qrc:/images/back.svg" })
            verify(view)
            waitForRendering(view)
        }

        function listed() {
            return GmPreset.presetList(GmPreset.PresetType_MicInput)
        }

        function userFolder() {
            return GmPreset.presetPass(true, presetPass)
        }

        function userPresets() {
            return listed().filter(p => p.path.startsWith(userFolder() + "/"))
        }

        function pathOf(name) {
            const preset = listed().find(p => p.key === name)
            verify(preset, name)
            return preset.path
        }

        // The mixer's knob, and the computer's copy of it (what presets are
        // written from).
        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) !== value)
                verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
            if (id === gain1)
                tryVerify(() => localGain.value() === value, 5000)
        }

        // The mixer takes the preset and reports its name.
        function mixerOn(path, gain) {
            mixerName.setName(path, 0)
            files.setMicEqPreset(path)
            tryVerify(() => QKTestRig.parameter(gain1, 0) === gain, 5000)
            tryVerify(() => localGain.value() === gain, 5000)
        }

        // The mixer reports that name and attribute for its EQ: a file that
        // carries them is loaded into it and removed again.
        function mixerNames(name, attribute, gain) {
            setOnMixer(gain1, gain)
            const folder = userFolder()
            const path = GmPreset.createNewFilename(folder + "/named.qkpreset")
            verify(GmPreset.copyFile(pathOf("Custom"), path, true, false))
            verify(GmPreset.setFrieandName(path, name, attribute === 1))
            mixerName.setName(path, 0)
            files.setMicEqPreset(path)
            tryVerify(() => QKTestRig.presetName(PresetNameID.PARAM_MIC_EQ_NAME, 0).name === name, 5000)
            verify(GmPreset.deleteFile(path))
            setOnMixer(gain1, gain)
        }

        function writes(id, from) {
            return QKTestRig.received().filter(r => r.kind === QKTestRig.SetParameter && r.id === id)
                                       .slice(from).map(r => r.value)
        }

        function numbers(kind) {
            return QKTestRig.received().filter(r => r.kind === kind).map(r => r.number)
        }

        // Everything sent before the check-dirty request has reached the
        // mixer once the request has.
        function barrier() {
            const before = numbers(QKTestRig.CheckDirty).length
            functions.sendCheckDirty(0)
            tryVerify(() => numbers(QKTestRig.CheckDirty).length > before, 5000)
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found, name)
            return found
        }

        function position(item) {
            return item.mapToItem(view, 0, 0)
        }

        function shownName() {
            return view.presetList.currentIndex >= 0 ? view.presetList.textAt(view.presetList.currentIndex) : ""
        }

        function choose(name) {
            const list = view.presetList
            mouseClick(list, 65, 15)
            tryCompare(list.popup, "opened", true, 5000)
            const index = list.find(name)
            const row = list.popup.contentItem.itemAtIndex(index)
            verify(row, name)
            mouseClick(row, 20, 15)
            tryCompare(list.popup, "visible", false, 5000)
            compare(shownName(), name)
        }

        function editorPart(name) {
            return child(view.editor.contentItem, name)
        }

        function openEditor() {
            mouseClick(child(view, "editButton"))
            tryVerify(() => view.editor.opened, 5000, "the editor opens")
        }

        function clickEditorOk() {
            mouseClick(findChild(editorPart("okCancel"), "ok"), 32, 20)
        }

        function clickEditorCancel() {
            mouseClick(findChild(editorPart("okCancel"), "cancel"), 32, 20)
        }

        function answer(popup, index) {
            tryVerify(() => popup.opened, 10000, popup.objectName + " opens")
            mouseClick(popup.buttonAt(index))
            tryVerify(() => !popup.visible, 5000)
        }

        function test_theLayoutByModel_data() {
            return [
                { tag: "QK10", model: "QK10", micTip: "35100000" },
                { tag: "QK20", model: "QK20", micTip: "35150000" }
            ]
        }

        function test_theLayoutByModel(data) {
            open(data.model)
            compare(view.name, "MIC SETTINGS")
            compare(view.markParamID, dirtyMic)
            const frames = ["gateFrame", "compFrame", "eqFrame", "limiterFrame", "meterFrame"]
            frames.forEach((name, i) => {
                const frame = child(view, name)
                compare(position(frame), Qt.point(160, 68 + i * 88), name)
                compare([frame.width, frame.height], [648, 70], name)
            })
            compare(frames.slice(0, 4).map(name => child(view, name).title), ["GATE", "COMP", "EQ", "LIMITER"])
            compare(frames.slice(0, 4).map(name => child(view, name).toolTipText),
                    [qsTranslate("MicSettingView", "31000000"), qsTranslate("MicSettingView", "32000000"),
                     qsTranslate("MicSettingView", "33000000"), qsTranslate("MicSettingView", "34000000")])
            const meterFrame = child(view, "meterFrame")
            compare(meterFrame.color, Style.current.meterfuncBackColor)
            compare(meterFrame.border.width, 0)
            for (const name of ["gateFrame", "compFrame", "limiterFrame"]) {
                const frame = child(view, name)
                compare(position(child(frame, "switch")), Qt.point(160 + 188, position(frame).y + 21))
                const level = child(frame, "level")
                compare([level.sliderX, level.sliderY], [319, 22])
                verify(level.textType && level.lineOn)
            }
            const eqFrame = child(view, "eqFrame")
            compare(position(child(view, "eqSwitch")), Qt.point(160 + 188, 244 + 21))
            compare(position(view.presetList), Qt.point(160 + 329, 244 + 21))
            const edit = child(view, "editButton")
            compare([edit.x, edit.y, edit.width, edit.height], [706, 257, 90, 46])
            compare(edit.text, "EDIT")
            compare([child(view, "micLevelLabel").x, child(view, "micLevelLabel").y], [30, 6])
            compare([child(view, "outLevelLabel").x, child(view, "outLevelLabel").y], [30, 37])
            compare(child(view, "micLevelLabel").toolTipText, qsTranslate("MicSettingView", data.micTip))
            compare(child(view, "outLevelLabel").toolTipText, qsTranslate("MicSettingView", "35200000"))
            compare(["zoneLOW", "zoneOK", "zoneOVER"].map(name => child(view, name).x), [215, 426, 577])
            compare([child(view, "inputMeter").mX, child(view, "inputMeter").mY], [156, 16])
            compare([child(view, "outputMeter").mX, child(view, "outputMeter").mY], [156, 48])
            compare(view.presetList.count, 4)
            compare([0, 1, 2, 3].map(i => view.presetList.textAt(i)), shownNames)
            compare(QKApplication.micSettingsPresetList.map(p => p.key), shownNames)
            compare(shownName(), "Headset Mic.")
            compare(QKApplication.micSettingsCurrentPreset, "Headset Mic.")
            waitForRendering(view)
            QKTestRig.saveScreenshot(view, "MicSettingView_" + data.model)
            mouseClick(view.presetList, 65, 15)
            tryCompare(view.presetList.popup, "opened", true, 5000)
            waitForRendering(view)
            QKTestRig.saveScreenshot(view, "MicSettingView_" + data.model + "_list")
            keyClick(Qt.Key_Escape)
            tryCompare(view.presetList.popup, "visible", false, 5000)
        }

        // The mixer's input meters reach the bars on the shell's meter tick.
        // A user preset whose data the mixer's model refuses: the mixer keeps
        // its name, the file stays as it was, and the page says so.
        function test_aPresetTheModelRefusesIsReported() {
            use("QK20")
            const path = pathOf("Custom")
            verify(QKTestRig.halvePresetData(path))
            const file = QKTestRig.fileContent(path)
            open("QK20")
            const held = QKTestRig.presetName(PresetNameID.PARAM_MIC_EQ_NAME, 0)
            choose("Custom")
            const popup = child(view, "presetNotLoaded")
            tryVerify(() => popup.opened, 5000, "the page tells that the preset was not loaded")
            compare(popup.upperText, "The preset could not be loaded")
            compare(QKTestRig.fileContent(path), file)
            barrier()
            compare(QKTestRig.presetName(PresetNameID.PARAM_MIC_EQ_NAME, 0), held)
            QKTestRig.saveScreenshot(root, "mic_setting_preset_not_loaded")
            mouseClick(popup.buttonAt(2))
            tryVerify(() => !popup.visible, 5000)
        }

        function test_theMetersFollowTheMixer() {
            open("QK10")
            const db = Array(68).fill(-100)
            db[0] = -10
            db[1] = -20
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
            tryVerify(() => {
                view.updateMeter()
                return child(view, "inputMeter").position > 0 && child(view, "outputMeter").position > 0
            }, 15000, "both meters streaming")
        }

        // A user preset the mixer names but no file holds is written from
        // the mixer's settings and chosen; the mixer keeps its EQ. One whose
        // name the list does not show leaves its file, and the list's first
        // preset goes to the mixer.
        function test_aMixerNamedUserPresetMissingOnDisk_data() {
            return [
                { tag: "Custom", name: "Custom", shown: "Custom", gain: 150 },
                { tag: "a name the list does not show", name: "Night Owl", shown: "Headset Mic.", gain: 190 }
            ]
        }

        function test_aMixerNamedUserPresetMissingOnDisk(data) {
            use("QK10")
            mixerNames(data.name, 2, 150)
            verify(GmPreset.deleteFile(pathOf("Custom")))
            compare(userPresets().length, 0)
            setOnMixer(eqOnf, 0)
            const from = writes(eqOnf, 0).length
            open("QK10")
            const made = userPresets().filter(p => p.key === data.name)
            compare(made.length, 1, "one file in the user folder")
            compare(made[0].type, 2)
            compare(shownName(), data.shown)
            compare(QKApplication.micSettingsCurrentPreset, data.shown)
            tryVerify(() => QKTestRig.parameter(gain1, 0) === data.gain, 5000)
            barrier()
            compare(writes(eqOnf, from), [], "the EQ stays off")
            compare(QKTestRig.parameter(gain1, 0), data.gain)
            if (data.shown !== data.name)
                return
            // The file holds the mixer's EQ.
            choose("Headset Mic.")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[0], 5000)
            choose(data.name)
            tryVerify(() => QKTestRig.parameter(gain1, 0) === 150, 5000)
        }

        // A factory name no file has, or a name of the other attribute: the
        // first preset is chosen and sent.
        function test_aMissingFactoryPresetSendsTheFirstEntry_data() {
            return [
                { tag: "an unknown factory name", name: "Studio Mic.", attribute: 1 },
                { tag: "Custom as a factory preset", name: "Custom", attribute: 1 },
                { tag: "a factory name as a user preset", name: "Dynamic Mic.", attribute: 2 }
            ]
        }

        function test_aMissingFactoryPresetSendsTheFirstEntry(data) {
            use("QK10")
            mixerOn(pathOf("Condenser Mic."), factoryGains[2])
            mixerNames(data.name, data.attribute, 140)
            open("QK10")
            compare(shownName(), "Headset Mic.")
            compare(QKApplication.micSettingsCurrentPreset, "Headset Mic.")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[0], 5000, "the first preset's EQ")
        }

        // The mixer's own preset is shown as it is: nothing is sent over it.
        function test_theMixerPresetIsShownWithoutLoadingIt() {
            use("QK10")
            mixerOn(pathOf("Condenser Mic."), factoryGains[2])
            setOnMixer(gain1, 100)
            const from = writes(gain1, 0).length
            open("QK10")
            compare(shownName(), "Condenser Mic.")
            barrier()
            compare(writes(gain1, from), [])
            compare(QKTestRig.parameter(gain1, 0), 100)
        }

        // After a store the mixer's "Custom" goes into its file.
        function test_theShellsReloadOverwritesCustom() {
            use("QK10")
            mixerOn(pathOf("Custom"), customGain)
            open("QK10")
            compare(shownName(), "Custom")
            setOnMixer(gain1, 111)
            view.selectLoadPreset(false)
            choose("Headset Mic.")
            choose("Custom")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === customGain, 5000, "without overWrite the file stays")
            setOnMixer(gain1, 111)
            view.selectLoadPreset(true)
            choose("Headset Mic.")
            choose("Custom")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === 111, 5000, "with overWrite the file holds the mixer's EQ")
        }

        function test_choosingSwitchesTheEqOn_data() {
            return [
                { tag: "chosen", loading: false, eq: [1] },
                { tag: "chosen while loading", loading: true, eq: [] }
            ]
        }

        function test_choosingSwitchesTheEqOn(data) {
            open("QK10")
            setOnMixer(eqOnf, 0)
            tryVerify(() => !view.eqOn, 5000)
            const from = writes(eqOnf, 0).length
            QKApplication.loadingPreset = data.loading
            choose("Dynamic Mic.")
            compare(QKApplication.micSettingsCurrentPreset, "Dynamic Mic.")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[1], 5000)
            barrier()
            compare(writes(eqOnf, from), data.eq)
            compare(QKTestRig.parameter(eqOnf, 0), data.loading ? 0 : 1)
        }

        // The Stream Deck names a preset: the mixer takes its data and its
        // name; a name the list does not have is taken back.
        function test_theStreamDeckChoosesByName() {
            open("QK10")
            QKApplication.micSettingsCurrentPreset = "Condenser Mic."
            compare(shownName(), "Condenser Mic.")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[2], 5000)
            tryVerify(() => QKTestRig.presetName(PresetNameID.PARAM_MIC_EQ_NAME, 0).name === "Condenser Mic.", 5000)
            QKApplication.micSettingsCurrentPreset = "Nowhere"
            compare(QKApplication.micSettingsCurrentPreset, "Condenser Mic.")
            compare(shownName(), "Condenser Mic.")
        }

        // OK stores the edited EQ as "Custom" (at once, or after the store
        // question), chooses it, and asks the mixer for the microphone's
        // changed flag; the mixer then names "Custom".
        function test_okStoresCustom_data() {
            return [
                { tag: "question suppressed", suppressed: true, box: false },
                { tag: "question answered", suppressed: false, box: false },
                { tag: "question answered, not again", suppressed: false, box: true }
            ]
        }

        function test_okStoresCustom(data) {
            open("QK10")
            compare(shownName(), "Headset Mic.")
            const customFile = pathOf("Custom")
            view.notNextPreset = data.suppressed
            openEditor()
            compare(view.editor.title, "MIC EQ")
            verify(QKApplication.blockMicSettingsCommand)
            setOnMixer(gain1, 130)
            tryVerify(() => view.editor.localDirty, 5000)
            const checks = numbers(QKTestRig.CheckDirty).length
            clickEditorOk()
            if (!data.suppressed) {
                const question = view.storeQuestion
                tryVerify(() => question.opened, 5000, "the store question")
                compare(question.upperText, "It will be stored as a Custom Preset.")
                compare([question.specified, question.buttons], [2, 1])
                compare([question.buttonAt(1).text, question.buttonAt(2).text], ["CANCEL", "OK"])
                tryVerify(() => question.buttonAt(2).activeFocus, 5000, "OK focused")
                verify(view.confirmationOpeneds)
                verify(view.editor.opened, "the editor waits for the answer")
                waitForRendering(view)
                if (!data.box)
                    QKTestRig.saveScreenshot(view, "MicSettingView_QK10_storeQuestion")
                else
                    mouseClick(question.getCheckBox())
                answer(question, 2)
            }
            tryVerify(() => !view.editor.visible, 5000)
            verify(!QKApplication.blockMicSettingsCommand)
            compare(view.notNextPreset, data.suppressed || data.box)
            compare(userPresets().map(p => p.path), [customFile], "the same file rewritten")
            compare(shownName(), "Custom")
            compare(QKApplication.micSettingsCurrentPreset, "Custom")
            tryVerify(() => numbers(QKTestRig.CheckDirty).slice(checks).includes(1), 5000)
            tryVerify(() => QKTestRig.presetName(PresetNameID.PARAM_MIC_EQ_NAME, 0).name === "Custom", 5000)
            compare(QKTestRig.presetName(PresetNameID.PARAM_MIC_EQ_NAME, 0).attribute, 2)
            compare(QKTestRig.parameter(gain1, 0), 130)
            // The shell's reload after the store keeps "Custom".
            view.selectLoadPreset(true)
            compare(shownName(), "Custom")
            // The file holds the edit.
            choose("Dynamic Mic.")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[1], 5000)
            choose("Custom")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === 130, 5000)
        }

        // "Custom" removed behind the page's back is written anew under a new
        // file, and the list takes that file.
        function test_okStoresCustomRemovedMeanwhile() {
            open("QK10")
            view.notNextPreset = true
            const before = pathOf("Custom")
            verify(GmPreset.deleteFile(before))
            openEditor()
            setOnMixer(gain1, 125)
            clickEditorOk()
            tryVerify(() => !view.editor.visible, 5000)
            const made = userPresets()
            compare(made.map(p => p.key), ["Custom"])
            verify(made[0].path !== before, "a new file")
            compare(view.presetList.model.get(view.presetList.currentIndex).path, made[0].path)
            tryVerify(() => QKTestRig.presetName(PresetNameID.PARAM_MIC_EQ_NAME, 0).name === "Custom", 5000)
            choose("Dynamic Mic.")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[1], 5000)
            choose("Custom")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === 125, 5000)
        }

        // With the authoring mode on, OK of the editor asks the dialog:
        // Overwrite renames the chosen preset, writes the mixer's EQ into it
        // and gives it the typed UUID; Create saves a new preset of the
        // typed name and attribute.
        function test_theAuthoringDialogOverwritesOrCreates_data() {
            return [
                { tag: "overwrite as a user preset", create: false, vender: false, name: "Custom",
                  uuid: "0F0F0F0F-1111-2222-3333-444455556666", attribute: 2 },
                { tag: "overwrite as a vendor preset", create: false, vender: true, name: "Custom",
                  uuid: "0A0A0A0A-1111-2222-3333-444455556666", attribute: 1 },
                { tag: "create a vendor preset", create: true, vender: true, name: "Studio", attribute: 1 },
                { tag: "create a user preset", create: true, vender: false, name: "Studio", attribute: 2 },
            ]
        }

        function test_theAuthoringDialogOverwritesOrCreates(data) {
            open("QK10")
            view.notNextPreset = true
            const authoring = child(view, "presetAuthoring")
            verify(!authoring.on, "off unless the window sets presetDialog")
            authoring.on = true
            choose("Custom")
            const customFile = pathOf("Custom")
            const customUuid = GmPreset.uuid(customFile)
            openEditor()
            setOnMixer(gain1, 125)
            clickEditorOk()
            const dialog = authoring.dialog
            tryVerify(() => dialog.opened, 5000, "the authoring dialog opens")
            verify(view.editor.opened, "the editor waits for the dialog")
            verify(view.confirmationOpeneds)
            compare(dialog.fileName, customUuid)
            compare(dialog.friendName, "Custom")
            verify(!dialog.saveType, "Overwrite is chosen at first")
            verify(dialog.venderType, "Vender is chosen at first")
            if (data.create)
                mouseClick(child(dialog.contentItem, "createButton"))
            if (!data.vender)
                mouseClick(child(dialog.contentItem, "userButton"))
            const fields = [child(dialog.contentItem, "fileNameField"), child(dialog.contentItem, "friendNameField")]
            for (const [field, text] of [[fields[0], data.uuid || customUuid], [fields[1], data.name]]) {
                mouseClick(field)
                field.selectAll()
                keyClick(Qt.Key_Delete)
                for (const character of text)
                    keyClick(character)
            }
            if (data.tag === "overwrite as a user preset")
                QKTestRig.saveScreenshot(view, "MicSettingView_QK10_presetDialog")
            mouseClick(dialog.standardButton(Dialog.Ok))
            tryVerify(() => !view.editor.visible, 5000)
            verify(!dialog.visible)

            const written = userPresets().find(p => p.key === data.name)
            verify(written, data.name + " in the user folder")
            compare(written.type, data.attribute)
            if (data.create) {
                compare(userPresets().length, 2, "a new file beside Custom")
                verify(userPresets().some(p => p.path === customFile && p.key === "Custom"), "Custom is kept")
            } else {
                compare(userPresets().length, 1, "the same preset, renamed")
                compare(written.path, userFolder() + "/" + data.uuid + ".qkpreset")
                compare(GmPreset.uuid(written.path), data.uuid)
                compare(shownName(), "Custom")
            }
            // The file holds the edited EQ.
            setOnMixer(gain1, factoryGains[1])
            files.setMicEqPreset(written.path)
            tryVerify(() => QKTestRig.parameter(gain1, 0) === 125, 5000)
        }

        // CANCEL of the store question goes back to the editor.
        function test_theStoreQuestionsCancelKeepsEditing() {
            open("QK10")
            view.notNextPreset = false
            openEditor()
            setOnMixer(gain1, 130)
            clickEditorOk()
            answer(view.storeQuestion, 1)
            verify(view.editor.opened)
            verify(!view.notNextPreset)
            compare(shownName(), "Headset Mic.")
            clickEditorCancel()
            answer(editorPart("confirmation"), 2)
            tryVerify(() => !view.editor.visible, 5000)
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[0], 5000, "the edit undone")
            choose("Custom")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === customGain, 5000, "Custom as shipped")
        }

        // The editor on each model, for the eye.
        function test_theEditorByModel_data() {
            return [{ tag: "QK10", model: "QK10" }, { tag: "QK20", model: "QK20" }]
        }

        function test_theEditorByModel(data) {
            open(data.model)
            setOnMixer(eqOnf, 0)
            tryVerify(() => !view.eqOn, 5000)
            openEditor()
            verify(view.eqOn, "the EQ goes on before the editor opens")
            compare(view.editor.path, pathOf("Headset Mic."))
            waitForRendering(view.editor.contentItem)
            QKTestRig.saveScreenshot(view, "MicSettingView_" + data.model + "_editor")
            clickEditorCancel()
            tryVerify(() => !view.editor.visible, 5000)
        }

        // The EQ turned off on the mixer ends the edit: the file the editor
        // was opened with goes back into the mixer.
        function test_theEqTurnedOffDiscardsTheEdit() {
            open("QK10")
            choose("Dynamic Mic.")
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[1], 5000)
            openEditor()
            setOnMixer(gain1, 120)
            setOnMixer(eqOnf, 0)
            const message = editorPart("terminationMessage")
            tryVerify(() => message.opened, 5000)
            compare(message.upperText, "MIC SETTINGS was changed while editing the Effect, and the edit was discarded.")
            waitForRendering(view.editor.contentItem)
            QKTestRig.saveScreenshot(view, "MicSettingView_QK10_termination")
            mouseClick(message.buttonAt(2))
            tryVerify(() => !view.editor.visible, 5000)
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[1], 5000)
            compare(shownName(), "Dynamic Mic.")
        }

        // A preset chosen while the editor is open (the Stream Deck's) ends
        // the edit with that preset.
        function test_aPresetChosenWhileEditingEndsTheEdit() {
            open("QK10")
            openEditor()
            setOnMixer(gain1, 120)
            QKApplication.micSettingsCurrentPreset = "Condenser Mic."
            const message = editorPart("terminationMessage")
            tryVerify(() => message.opened, 5000)
            compare(view.editor.path, pathOf("Condenser Mic."))
            mouseClick(message.buttonAt(2))
            tryVerify(() => !view.editor.visible, 5000)
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[2], 5000)
        }

        // The application's close answers the editor: OK stores when the
        // question is suppressed, else CANCEL undoes; either goes on closing.
        function test_closingTheApplicationAnswersTheEditor_data() {
            return [
                { tag: "store suppressed", suppressed: true, shown: "Custom", gain: 130 },
                { tag: "store asked", suppressed: false, shown: "Headset Mic.", gain: 190 }
            ]
        }

        function test_closingTheApplicationAnswersTheEditor(data) {
            open("QK10")
            const spy = spyComponent.createObject(root, { target: view })
            verify(!view.closeSetting(), "no editor open")
            view.notNextPreset = data.suppressed
            openEditor()
            setOnMixer(gain1, 130)
            tryVerify(() => view.editor.localDirty, 5000)
            verify(view.closeSetting())
            if (!data.suppressed)
                answer(editorPart("confirmation"), 2)
            tryVerify(() => !view.editor.visible, 5000)
            compare(spy.count, 1)
            verify(!view.editor.closeApp)
            compare(shownName(), data.shown)
            tryVerify(() => QKTestRig.parameter(gain1, 0) === data.gain, 5000)
            spy.destroy()
        }

        // The shell's undo of pending edits sends the chosen preset again
        // while the editor is open, and only then.
        function test_terminateSendsTheChosenPresetAgain() {
            open("QK10")
            setOnMixer(gain1, 120)
            view.terminate()
            barrier()
            compare(QKTestRig.parameter(gain1, 0), 120, "no editor: nothing sent")
            openEditor()
            view.terminate()
            tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[0], 5000)
            view.closeConfirmation()
            verify(!view.editor.visible)
        }

        // The page keeps the shell's inactive mark; the editor's is cleared.
        function test_theInactiveMark() {
            open("QK10")
            openEditor()
            view.deActive = true
            verify(view.deActive)
            verify(!view.editor.deActive)
            verify(view.editor.opened)
            view.deActive = false
            view.closeConfirmation()
        }

        function test_aSwitchEnablesItsLevel_data() {
            return [
                { tag: "GATE", frame: "gateFrame", onf: VXParamID.PARAM_MIC_GATE_ONF,
                  level: VXParamID.PARAM_MIC_GATE_LEVEL },
                { tag: "COMP", frame: "compFrame", onf: VXParamID.PARAM_MIC_COMP_ONF,
                  level: VXParamID.PARAM_MIC_COMP_LEVEL },
                { tag: "LIMITER", frame: "limiterFrame", onf: VXParamID.PARAM_MIC_LIMITER_ONF,
                  level: VXParamID.PARAM_MIC_LIMITER_LEVEL }
            ]
        }

        function test_aSwitchEnablesItsLevel(data) {
            open("QK10")
            setOnMixer(data.onf, 0)
            setOnMixer(data.level, 50)
            const frame = child(view, data.frame)
            const level = child(frame, "level")
            tryVerify(() => !level.enableFlag, 5000)
            compare(level.paramID, data.level)
            mouseClick(child(frame, "switch"))
            tryVerify(() => QKTestRig.parameter(data.onf, 0) === 1, 5000)
            verify(level.enableFlag)
            mouseClick(level, level.sliderX + level.sliderWidth, level.sliderY + 12)
            tryVerify(() => QKTestRig.parameter(data.level, 0) > 50, 5000, "the level follows a click")
            mouseClick(child(frame, "switch"))
            tryVerify(() => QKTestRig.parameter(data.onf, 0) === 0, 5000)
            verify(!level.enableFlag)
        }

        function test_resetDiscardsTheMicArea_data() {
            return [
                { tag: "flag set", clearedWhileAsking: false, sent: [1] },
                { tag: "flag cleared while asking", clearedWhileAsking: true, sent: [0] }
            ]
        }

        function test_resetDiscardsTheMicArea(data) {
            open("QK10")
            setOnMixer(dirtyMic, 1)
            const resetButton = child(view, "resetButton")
            tryVerify(() => resetButton.visible, 5000, "RESET shown with the changed mark")
            const popup = child(view, "resetPopup")
            popup.notNext = false
            const from = numbers(QKTestRig.DiscardConfig).length
            mouseClick(resetButton)
            tryVerify(() => popup.opened, 5000)
            if (data.clearedWhileAsking) {
                setOnMixer(dirtyMic, 0)
                tryVerify(() => !child(view, "changedMark").visible, 5000)
            }
            mouseClick(popup.buttonAt(2))
            tryVerify(() => numbers(QKTestRig.DiscardConfig).length > from, 5000)
            barrier()
            compare(numbers(QKTestRig.DiscardConfig).slice(from), data.sent)
        }
    }
}
