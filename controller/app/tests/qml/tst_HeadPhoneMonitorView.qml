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

// The headphone monitor page: each model's layout, which preset the page
// picks for what the mixer reports, choosing with the EQ off, and the
// editor's name rules and authoring dialog.
HeadPhoneMonitorTestCase {
    id: root
    name: "HeadPhoneMonitorView"

    function test_theLayoutByModel_data() {
        return [
            { tag: "QK10", model: "QK10", frameHeight: 352, separatorY: 198, plus: Qt.point(343, 281),
              vender: Qt.point(149, 126), user: Qt.point(149, 265), userHeight: 115, rows: 1,
              editList: Qt.point(551, 266), micRow: true },
            { tag: "QK20", model: "QK20", frameHeight: 440, separatorY: 220, plus: Qt.point(352, 304),
              vender: Qt.point(149, 146), user: Qt.point(149, 288), userHeight: 230, rows: 2,
              editList: Qt.point(551, 288), micRow: false }
        ]
    }

    function test_theLayoutByModel(data) {
        use(data.model)
        for (const name of ["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"])
            makeUserPreset(name, 150)
        open(data.model)
        mouseClick(buttonOf(view.userGrid, "Beta"))
        compare(view.name, "HEADPHONE MONITOR SETTINGS")
        compare(view.markParamID, dirtyMonitor)
        compare(view.presetPass, "/Velmor/QK/Presets/01 Monitor EQ")
        verify(!view.presetDialog)
        const frame = child(view, "mainFrame")
        compare([frame.x, frame.y, frame.width, frame.height], [160, 68, 648, data.frameHeight])
        compare(position(child(view, "eqSwitch")), Qt.point(187 + 160, 25 + 68))
        compare(position(child(view, "nameBox")), Qt.point(285 + 160, 18 + 68))
        compare(child(view, "separator").y, data.separatorY)
        compare(position(child(view, "newButton")), data.plus)
        compare(position(view.venderGrid), data.vender)
        compare(position(view.userGrid), data.user)
        compare(view.userGrid.height, data.userHeight)
        compare(view.userGrid.rowCount, data.rows)
        compare(view.venderGrid.rowCount, 1)
        compare([view.venderGrid.labelText, view.userGrid.labelText], ["PRESETS", "USER PRESETS"])
        compare(position(view.editList), data.editList)
        compare([view.editList.width, view.editList.height], [225, 44])
        compare(child(view, "micMonitorRow").visible, data.micRow)
        compare(keys(view.venderGrid), factoryNames)
        compare(QKApplication.hpVenderPresetList.map(p => p.key), factoryNames)
        compare(view.userGrid.count(), 6)
        compare(child(view, "presetName").opacity, 1.0)
        waitForRendering(view)
        QKTestRig.saveScreenshot(view, "HeadPhoneMonitorView_" + data.model)
    }

    function test_theMicMonitorLevelOnTheQK10() {
        open("QK10")
        const slider = child(view, "micMonitorLevel")
        compare(slider.paramID, VXParamID.PARAM_MIC_MONITOR_LEVEL)
        compare([slider.sliderX, slider.sliderY], [319, 22])
        verify(slider.lineOn)
        verify(slider.levelSlider)
        compare(child(view, "micMonitorRow").title, "MIC MONITOR LEVEL")
    }

    // The mixer's names are UTF-8 bytes; what is not a name reads as
    // none, a broken sequence as the replacement character.
    function test_theMixerNameDecoded_data() {
        return [
            { tag: "plain", bytes: [0x4d, 0x69, 0x6e, 0x65], text: "Mine" },
            { tag: "two-byte", bytes: [0x43, 0x61, 0x66, 0xc3, 0xa9], text: "Caf\u00e9" },
            { tag: "three-byte", bytes: [0xe6, 0x97, 0xa5, 0xe6, 0x9c, 0xac], text: "\u65e5\u672c" },
            { tag: "four-byte", bytes: [0xf0, 0x9f, 0x8e, 0xa7], text: "\ud83c\udfa7" },
            { tag: "a lone continuation byte", bytes: [0x41, 0x80, 0x42], text: "A\ufffdB" },
            { tag: "cut at the end", bytes: [0x41, 0xe6, 0x97], text: "A\ufffd\ufffd" },
            { tag: "overlong", bytes: [0xc0, 0xaf], text: "\ufffd\ufffd" },
            { tag: "a surrogate", bytes: [0xed, 0xa0, 0x80], text: "\ufffd\ufffd\ufffd" },
            { tag: "beyond the code points", bytes: [0xf4, 0x90, 0x80, 0x80], text: "\ufffd\ufffd\ufffd\ufffd" },
            { tag: "empty", bytes: [], text: "" },
            { tag: "no mixer (0)", bytes: null, text: "" }
        ]
    }

    function test_theMixerNameDecoded(data) {
        compare(Utf8.decode(data.bytes === null ? 0 : new Uint8Array(data.bytes).buffer), data.text)
    }

    // A mixer as it comes reports the first factory preset. The writers
    // give every preset a name; one that is a lone NUL reaches the
    // mixer as no name.
    function test_noNameSelectsTheFirstFactoryPreset() {
        use("QK10")
        const nameless = makeUserPreset("Soon nameless", localGain.value())
        verify(GmPreset.setFrieandName(nameless, "\u0000", false))
        loadIntoMixer(nameless, localGain.value())
        verify(GmPreset.deleteFile(nameless))
        compare(Utf8.decode(mixerName.name(0)), "")
        open("QK10")
        compare(view.venderGrid.checkedIndex, 0)
        compare(view.venderGrid.presetName(), "Gaming Headphones")
        compare(view.userGrid.checkedIndex, -1)
        compare(child(view, "presetName").text, "Gaming Headphones")
        compare(QKApplication.hpMonitorCurrentPreset, "Gaming Headphones")
        tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[0], 5000)
    }

    // The mixer reports a user preset that no file has: one is written
    // from the mixer's settings and chosen; the mixer keeps its EQ.
    function test_aMixerNamedUserPresetMissingOnDiskIsCreated() {
        use("QK10")
        const path = makeUserPreset("Night Owl", 150)
        loadIntoMixer(path, 150)
        verify(GmPreset.deleteFile(path))
        compare(userKeys(), [])
        setOnMixer(eqOnf, 0)
        const from = writes(eqOnf, 0).length
        open("QK10")
        compare(userKeys(), ["Night Owl"])
        compare(view.userGrid.presetName(), "Night Owl")
        compare(view.venderGrid.checkedIndex, -1)
        compare(child(view, "presetName").text, "Night Owl")
        barrier()
        compare(writes(eqOnf, from), [], "the EQ stays off")
    }

    function test_choosingWhileTheEqIsOffSwitchesItOn_data() {
        return [
            { tag: "user preset", loading: false, grid: "userGrid", key: "Mine", gain: 160, eq: [1] },
            { tag: "user preset while loading", loading: true, grid: "userGrid", key: "Mine", gain: 160, eq: [] },
            { tag: "factory preset", loading: false, grid: "venderGrid", key: "Earphones", gain: 210, eq: [1] }
        ]
    }

    function test_choosingWhileTheEqIsOffSwitchesItOn(data) {
        use("QK10")
        makeUserPreset("Mine", 160)
        mixerOnFactory(1)
        open("QK10")
        compare(view.venderGrid.presetName(), "Headphones")
        setOnMixer(eqOnf, 0)
        tryVerify(() => !view.eqOn, 5000)
        const from = writes(eqOnf, 0).length
        QKApplication.loadingPreset = data.loading
        mouseClick(buttonOf(view[data.grid], data.key))
        compare(view[data.grid].presetName(), data.key)
        compare(child(view, "presetName").text, data.key)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === data.gain, 5000)
        barrier()
        compare(writes(eqOnf, from), data.eq)
    }

    // A user preset whose data the mixer's model refuses: the mixer keeps
    // its name, the file stays as it was, and the page says so.
    function test_aPresetTheModelRefusesIsReported() {
        use("QK10")
        const path = makeUserPreset("Broken", 160)
        mixerOnFactory(1)
        verify(QKTestRig.halvePresetData(path))
        const file = QKTestRig.fileContent(path)
        open("QK10")
        const held = QKTestRig.presetName(PresetNameID.PARAM_MONITOR_EQ_NAME, 0)
        mouseClick(buttonOf(view.userGrid, "Broken"))
        const popup = child(view, "presetNotLoaded")
        tryVerify(() => popup.opened, 5000, "the page tells that the preset was not loaded")
        compare(popup.upperText, "The preset could not be loaded")
        compare(QKTestRig.fileContent(path), file)
        barrier()
        compare(QKTestRig.presetName(PresetNameID.PARAM_MONITOR_EQ_NAME, 0), held)
        compare(QKTestRig.parameter(gain1, 0), factoryGains[1])
        QKTestRig.saveScreenshot(root, "headphone_monitor_preset_not_loaded")
        mouseClick(popup.buttonAt(2))
        tryVerify(() => !popup.visible, 5000)
    }

    // The Stream Deck names a preset: the user one of that name, else
    // the factory one; an unknown name is taken back.
    function test_theStreamDeckChoosesByName() {
        use("QK10")
        makeUserPreset("Mine", 170)
        open("QK10")
        QKApplication.hpMonitorCurrentPreset = "Mine"
        compare(view.userGrid.presetName(), "Mine")
        compare(view.venderGrid.checkedIndex, -1)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 170, 5000)
        QKApplication.hpMonitorCurrentPreset = "Headphones"
        compare(view.venderGrid.presetName(), "Headphones")
        compare(view.userGrid.checkedIndex, -1)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[1], 5000)
        QKApplication.hpMonitorCurrentPreset = "Nowhere"
        compare(QKApplication.hpMonitorCurrentPreset, "")
        compare(view.venderGrid.presetName(), "Headphones")
    }

    // A new preset takes the mixer's settings under the typed name, is
    // chosen and loaded, and the mixer is asked for its changed flags.
    function test_theEditorSavesANewPreset() {
        open("QK10")
        setOnMixer(eqOnf, 0)
        tryVerify(() => !view.eqOn, 5000)
        openEditor("newButton")
        compare(view.editor.title, "MONITOR EQ")
        compare(view.editor.editText, "")
        verify(view.eqOn, "the EQ goes on before the editor opens")
        setOnMixer(gain1, 180)
        typeName("Deep Bass")
        waitForRendering(view.editor.contentItem)
        QKTestRig.saveScreenshot(view, "HeadPhoneMonitorView_QK10_editor")
        const dirtyChecks = QKTestRig.received().filter(r => r.kind === QKTestRig.CheckDirty).length
        clickEditorOk()
        tryVerify(() => !view.editor.visible, 5000)
        compare(userKeys(), ["Deep Bass"])
        compare(view.userGrid.presetName(), "Deep Bass")
        compare(view.venderGrid.checkedIndex, -1)
        compare(child(view, "presetName").text, "Deep Bass")
        compare(QKApplication.hpMonitorCurrentPreset, "Deep Bass")
        compare(QKApplication.hpUserPresetList.map(p => p.key), ["Deep Bass"])
        tryVerify(() => QKTestRig.received().filter(r => r.kind === QKTestRig.CheckDirty)
                                            .slice(dirtyChecks).some(r => r.number === 8), 5000)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 180, 5000)
        compare(Utf8.decode(mixerName.name(0)), "Deep Bass")
        compare(mixerName.type(0), 2)
    }

    // In the authoring mode OK of the editor asks the dialog: Overwrite
    // renames the edited preset, writes the mixer's EQ into it and gives
    // it the typed UUID; Create writes a new preset beside it.
    function test_theAuthoringDialogOverwritesOrCreates_data() {
        return [
            { tag: "overwrite", create: false, name: "Mine Again", uuid: "0B0B0B0B-1111-2222-3333-444455556666",
              keys: ["Mine Again"] },
            { tag: "create", create: true, name: "Planned", keys: ["Mine", "Planned"] },
        ]
    }

    function test_theAuthoringDialogOverwritesOrCreates(data) {
        use("QK10")
        const mine = makeUserPreset("Mine", 150)
        open("QK10")
        const authoring = child(view, "presetAuthoring")
        verify(!authoring.on)
        authoring.on = true
        mouseClick(buttonOf(view.userGrid, "Mine"))
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 150, 5000)
        openEditor("editButton")
        setOnMixer(gain1, 170)
        tryVerify(() => localGain.value() === 170, 5000)
        clickEditorOk()
        const dialog = authoring.dialog
        tryVerify(() => dialog.opened, 5000, "the authoring dialog opens")
        compare([dialog.fileName, dialog.friendName], [GmPreset.uuid(mine), "Mine"])
        if (data.create)
            mouseClick(child(dialog.contentItem, "createButton"))
        dialog.friendName = data.name
        if (data.uuid)
            dialog.fileName = data.uuid
        mouseClick(dialog.standardButton(Dialog.Ok))
        tryVerify(() => !view.editor.visible, 5000)
        compare(userKeys().sort(), data.keys)
        const written = userPresets().find(p => p.key === data.name)
        compare(written.type, 1, "Vender is chosen at first")
        if (data.uuid) {
            compare(written.path.substring(written.path.lastIndexOf("/") + 1), data.uuid + ".qkpreset")
            compare(GmPreset.uuid(written.path), data.uuid)
        }
        compare(view.userGrid.presetName(), data.name)
        setOnMixer(gain1, 100)
        files.setMonitorEqPreset(written.path)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 170, 5000, "the preset holds the edit")
    }

    // Taken names are compared without regard to case; an edited user
    // preset does not collide with itself.
    function test_theEditorRefusesATakenName_data() {
        return [
            { tag: "a factory name", button: "newButton", name: "headphones", taken: true },
            { tag: "another user preset's name", button: "newButton", name: "MINE", taken: true },
            { tag: "the edited preset's own name", button: "editButton", name: "mine", taken: false },
            { tag: "a factory name for the edited preset", button: "editButton", name: "Earphones", taken: true }
        ]
    }

    function test_theEditorRefusesATakenName(data) {
        use("QK10")
        makeUserPreset("Mine", 150)
        open("QK10")
        mouseClick(buttonOf(view.userGrid, "Mine"))
        openEditor(data.button)
        typeName(data.name)
        clickEditorOk()
        if (!data.taken) {
            tryVerify(() => !view.editor.visible, 5000)
            compare(userKeys(), [data.name])
            compare(view.userGrid.presetName(), data.name)
            return
        }
        const popup = nameTakenPopup()
        tryVerify(() => popup.opened, 5000, "the name-taken error")
        compare(popup.upperText, "Unable to store because a Preset with the same name already exists.\nChange the Preset name.")
        compare(popup.specified, 4)
        verify(view.confirmationOpeneds)
        QKTestRig.saveScreenshot(view, "HeadPhoneMonitorView_QK10_nameTaken")
        mouseClick(popup.buttonAt(2))
        tryVerify(() => !popup.visible, 5000)
        verify(view.editor.opened, "the editor stays open")
        compare(userKeys(), ["Mine"])
        view.editor.close()
    }

    // Without a name a new preset is not saved: the name field takes
    // the keys.
    function test_aNewPresetNeedsAName() {
        open("QK10")
        openEditor("newButton")
        clickEditorOk()
        verify(view.editor.opened)
        tryVerify(() => editorPart("nameField").activeFocus, 5000)
        compare(userKeys(), [])
        view.editor.close()
    }

    // CANCEL after a change gives the mixer back the chosen preset.
    function test_cancelLoadsTheChosenPresetBack() {
        use("QK10")
        makeUserPreset("Mine", 150)
        open("QK10")
        mouseClick(buttonOf(view.userGrid, "Mine"))
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 150, 5000)
        openEditor("editButton")
        compare(view.editor.editText, "Mine")
        setOnMixer(gain1, 120)
        tryVerify(() => view.editor.localDirty, 5000)
        clickEditorCancel()
        const question = editorPart("confirmation")
        tryVerify(() => question.opened, 5000)
        mouseClick(question.buttonAt(2))
        tryVerify(() => !view.editor.visible, 5000)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 150, 5000)
    }

    // The EQ turned off on the mixer ends the edit: the editor's file
    // goes back into the mixer.
    function test_theEqTurnedOffDiscardsTheEdit() {
        use("QK10")
        makeUserPreset("Mine", 150)
        open("QK10")
        mouseClick(buttonOf(view.userGrid, "Mine"))
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 150, 5000)
        openEditor("editButton")
        setOnMixer(gain1, 120)
        setOnMixer(eqOnf, 0)
        const message = editorPart("terminationMessage")
        tryVerify(() => message.opened, 5000)
        compare(message.upperText, "HEADPHONE MONITOR SETTINGS was changed while editing the Effect, and the edit was discarded.")
        mouseClick(message.buttonAt(2))
        tryVerify(() => !view.editor.visible, 5000)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 150, 5000)
        compare(userKeys(), ["Mine"])
    }

    // The application's close cancels an open editor and goes on with
    // its store question.
    function test_closingTheApplicationCancelsTheEditor() {
        open("QK10")
        const spy = createTemporaryObject(spyComponent, root, { target: view })
        verify(!view.closeSetting(), "no editor open")
        openEditor("editButton")
        verify(view.closeSetting())
        tryVerify(() => !view.editor.visible, 5000)
        compare(spy.count, 1)
    }
}
