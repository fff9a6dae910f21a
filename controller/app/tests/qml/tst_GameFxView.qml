import QtQuick
import QtQuick.Controls
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"

// The game effect page on the display over a simulated QK10 and QK20, with
// the shipped presets installed: the slots and the presets they get from
// the mixer's names, choosing in the lists, the editor's save and cancel,
// and the edit list's actions on the page's lists.
Item {
    id: root
    width: 960
    height: 540

    readonly property var slotIds: [VXParamID.PARAM_GAME_EFFECT_ONFA, VXParamID.PARAM_GAME_EFFECT_ONFB,
                                    VXParamID.PARAM_GAME_EFFECT_ONFC]
    readonly property var factoryNames: ["Engage-M", "Engage-C", "Engage-R", "Search", "Dramatic", "Immersive",
                                         "Arena", "Music", "Relax"]

    ParameterModelBridge { id: bridge }

    // What the application holds of block 0's focus switch.
    VXParameterAccessor {
        id: focusProbe
        paramID: VXParamID.PARAM_GAME_FX_ONF
        channelNo: 0
    }

    Component {
        id: pageComponent
        GameFxView {}
    }

    TestCase {
        name: "GameFxView"
        when: windowShown

        property var page: null
        property var style: null

        readonly property var styleOf: ({
            "QK10": "qrc:/view/common/style/Model0000Style.qml",
            "QK20": "qrc:/view/common/style/Model0001Style.qml"
        })

        // The mixer plugged and bound with every slot off, the presets as a
        // first start installs them with the user presets named (made from
        // block 0 or the given block), and the page made under the model's
        // style and set up as the shell sets it up.
        function showPage(mixer, userPresets) {
            QKTestRig.clearSettings()
            verify(QKTestRig.installFactoryPresets())
            style = Qt.createComponent(styleOf[mixer]).createObject(root)
            verify(style)
            Style.current = style
            verify(QKTestRig.plug(mixer))
            verify(QKTestRig.waitUntilReady())
            for (const id of slotIds)
                setOnMixer(id, 0)
            removeUserPresets()
            for (const preset of userPresets || [])
                makeUserPreset(preset.block || 0, preset.name)
            page = createTemporaryObject(pageComponent, root)
            verify(page)
            page.settingControllers()
            return page
        }

        function cleanup() {
            mouseMove(root, 950, 530)
            QKTestRig.unplug()
            Style.current = Style.backup
            if (style !== null)
                style.destroy()
            style = null
            page = null
        }

        function child(name, absent) {
            const found = findChild(page, name)
            if (!absent)
                verify(found, name)
            return found
        }

        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) === value)
                return
            verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
        }

        function clickItem(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function screenshot(name) {
            verify(QKTestRig.saveScreenshot(root, name) !== "")
        }

        // The mixer's own preset name of a block.
        function mixerName(block) {
            const held = QKTestRig.presetName(PresetNameID.PARAM_GAME_EFFECT_NAME, block)
            return held.name + ", attribute " + held.attribute
        }

        function removeUserPresets() {
            for (const entry of GmPreset.presetList(GmPreset.PresetType_GameFxUser))
                verify(GmPreset.deleteFile(entry.path))
        }

        // A user preset made from the mixer's block, which still carries the
        // name of the preset the block held.
        function makeUserPreset(block, name) {
            verify(GmPreset.createPreset(GmPreset.PresetType_GameFx, 1, block, name, false))
        }

        function keys(grid) {
            return grid.getListObjectsOfCurrentSort().map(element => element.key)
        }

        function presetButton(grid, name) {
            const index = keys(grid).indexOf(name)
            verify(index >= 0, name + " is listed")
            const view = findChild(grid, "grid")
            view.positionViewAtIndex(index, GridView.Contain)
            const cell = view.itemAtIndex(index)
            verify(cell !== null, name + " has a cell")
            return findChild(cell, "presetButton")
        }

        function choosePreset(grid, name) {
            clickItem(presetButton(grid, name))
        }

        function switchSlot(n, on) {
            clickItem(child("slotButton" + n))
            tryVerify(() => QKTestRig.parameter(slotIds[n - 1], 0) === (on ? 1 : 0), 5000,
                      "slot " + n + (on ? " on" : " off"))
        }

        function bulkDumpsSince(from) {
            return QKTestRig.received().slice(from).filter(r => r.kind === QKTestRig.BulkDump).length
        }

        function remakePage() {
            page.destroy()
            tryVerify(() => page === null, 5000, "the page has gone")
            page = createTemporaryObject(pageComponent, root)
            verify(page)
            page.settingControllers()
        }

        function editorPart(name) {
            const found = findChild(page.editor.contentItem, name)
            verify(found, name)
            return found
        }

        function pressEditorOk() {
            mouseClick(findChild(editorPart("okCancel"), "ok"), 32, 20)
        }

        function typeName(name) {
            const field = editorPart("nameField")
            mouseClick(field)
            tryVerify(() => field.activeFocus, 5000)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const c of name)
                keyClick(c)
            keyClick(Qt.Key_Return)
            tryCompare(page.editor, "presetName", name, 5000)
        }

        function chooseMode(mode) {
            const menu = child("editListMenu")
            mouseClick(menu, 60, 22)
            const popup = findChild(menu, "editModePopup")
            tryVerify(() => popup.opened, 5000, "the edit list opens")
            mouseClick(findChild(popup.contentItem, "item" + mode))
            tryVerify(() => !popup.visible, 5000)
            tryCompare(page, "editIndex", mode, 5000)
        }

        function menuButton(name) {
            return findChild(findChild(child("editListMenu"), "okCancel"), name)
        }

        function actionsPopup(name) {
            const found = findChild(page.actions, name)
            verify(found, name)
            return found
        }

        function test_aSlotWhosePresetWasDeletedGetsTheFirstFactoryPreset() {
            showPage("QK10", [{ block: 1, name: "Night" }])
            switchSlot(2, true)
            choosePreset(page.userGrid, "Night")
            tryCompare(page, "presetTitle", "2 : Night", 5000)
            switchSlot(2, false)
            tryCompare(page, "presetTitle", "", 5000)
            compare([page.venderGrid.checkedIndex, page.userGrid.checkedIndex], [-1, -1])
            verify(GmPreset.deleteFile(page.userGrid.fullPath("Night")))
            remakePage()

            const from = QKTestRig.received().length
            switchSlot(2, true)
            tryCompare(page, "presetTitle", "2 : Engage-M", 5000)
            compare(page.venderGrid.presetName(), "Engage-M")
            compare(page.userGrid.checkedIndex, -1)
            compare(page.presetB, "Engage-M")
            tryVerify(() => mixerName(1) === "Engage-M, attribute 1", 5000, mixerName(1))
            compare(bulkDumpsSince(from), 1, "the factory preset is sent")
        }

        function test_aRestoreRecreatesAMissingSlotPreset() {
            showPage("QK10", [{ block: 1, name: "Night" }])
            switchSlot(2, true)
            choosePreset(page.userGrid, "Night")
            switchSlot(2, false)
            verify(GmPreset.deleteFile(page.userGrid.fullPath("Night")))
            remakePage()
            compare(keys(page.userGrid), [])

            page.restoring = true
            const from = QKTestRig.received().length
            switchSlot(2, true)
            tryCompare(page, "presetTitle", "2 : Night", 5000)
            compare(keys(page.userGrid), ["Night"])
            compare(page.userGrid.presetName(), "Night")
            compare(GmPreset.presetList(GmPreset.PresetType_GameFxUser).map(entry => entry.key), ["Night"])
            compare(bulkDumpsSince(from), 0, "the slot keeps the mixer's data")
        }

        function test_choosingWritesTheUserPresetsNameIntoTheBlock_data() {
            return [{ tag: "a user preset", user: true, name: "Night", type: 2 },
                    { tag: "a factory preset", user: false, name: "Dramatic", type: 1 }]
        }

        // The user preset was made while the block held a factory preset,
        // whose name its data still carry.
        function test_choosingWritesTheUserPresetsNameIntoTheBlock(data) {
            showPage("QK10", [{ block: 1, name: "Night" }])
            switchSlot(2, true)
            const from = QKTestRig.received().length
            choosePreset(data.user ? page.userGrid : page.venderGrid, data.name)
            tryCompare(page, "presetTitle", "2 : " + data.name, 5000)
            const expected = data.name + ", attribute " + data.type
            tryVerify(() => mixerName(1) === expected, 5000, mixerName(1))
            compare(bulkDumpsSince(from), 1, "one preset is sent")
            compare(page.presetB, data.name)
            compare(QKApplication.gameFxCurrentPreset, data.name)
        }

        // A user preset whose data the mixer's model refuses: the block
        // keeps its name, the file stays as it was, and the page says so.
        function test_aPresetTheModelRefusesIsReported() {
            showPage("QK10", [{ block: 1, name: "Night" }])
            switchSlot(2, true)
            const path = GmPreset.presetList(GmPreset.PresetType_GameFxUser).find(p => p.key === "Night").path
            verify(QKTestRig.halvePresetData(path))
            const file = QKTestRig.fileContent(path)
            const held = mixerName(1)
            const from = QKTestRig.received().length
            choosePreset(page.userGrid, "Night")
            const popup = child("presetNotLoaded")
            tryVerify(() => popup.opened, 5000, "the page tells that the preset was not loaded")
            compare(popup.upperText, "The preset could not be loaded")
            compare(QKTestRig.fileContent(path), file)
            compare(mixerName(1), held)
            compare(bulkDumpsSince(from), 0, "nothing is sent")
            screenshot("game_fx_preset_not_loaded")
            clickItem(popup.buttonAt(2))
            tryVerify(() => !popup.visible, 5000)
        }

        function test_choosingWithNoSlotOnSwitchesSlotAOn() {
            showPage("QK10")
            choosePreset(page.venderGrid, "Arena")
            tryVerify(() => QKTestRig.parameter(slotIds[0], 0) === 1, 5000, "slot A is switched on")
            tryCompare(page, "presetTitle", "1 : Arena", 5000)
            compare(page.presetA, "Arena")
            tryVerify(() => mixerName(0) === "Arena, attribute 1", 5000, mixerName(0))
        }

        function test_plusWithNoSlotOnSwitchesSlotAOnAndAnEmptyNameKeepsTheEditorOpen() {
            showPage("QK10")
            clickItem(child("plusButton"))
            tryVerify(() => page.editor.opened, 5000, "the editor opens")
            compare(QKTestRig.parameter(slotIds[0], 0), 1, "slot A is switched on")
            verify(page.editor.newPreset)
            compare(page.editor.channelNo, 0)
            compare(editorPart("nameField").text, "")

            pressEditorOk()
            verify(page.editor.visible, "an empty name keeps the editor open")
            tryVerify(() => editorPart("nameField").activeFocus, 5000, "the name field takes the focus")

            typeName("Night")
            const from = QKTestRig.received().length
            pressEditorOk()
            tryVerify(() => !page.editor.visible, 5000, "the editor closes")
            compare(keys(page.userGrid), ["Night"])
            compare(page.userGrid.presetName(), "Night")
            compare(page.presetTitle, "1 : Night")
            compare(page.presetA, "Night")
            verify(!page.editor.newPreset)
            tryVerify(() => QKTestRig.received().slice(from).some(r => r.kind === QKTestRig.CheckDirty
                                                                       && r.number === 4), 5000)
            tryVerify(() => mixerName(0) === "Night, attribute 2", 5000, mixerName(0))
        }

        function test_aNameTakenByAnotherPresetIsRefused_data() {
            return [{ tag: "a factory name", name: "Arena" },
                    { tag: "a factory name in other case", name: "arena" },
                    { tag: "another user preset's name", name: "Day" }]
        }

        function test_aNameTakenByAnotherPresetIsRefused(data) {
            showPage("QK10", [{ name: "Night" }, { name: "Day" }])
            switchSlot(1, true)
            choosePreset(page.userGrid, "Night")
            clickItem(child("editButton"))
            tryVerify(() => page.editor.opened, 5000, "the editor opens")
            compare(editorPart("nameField").text, "Night")
            typeName(data.name)
            pressEditorOk()
            const error = actionsPopup("nameTaken")
            tryVerify(() => error.opened, 5000, "the name-in-use error opens")
            compare(error.upperText, qsTranslate("PresetListActions", "15300001"))
            verify(page.editor.visible, "the editor stays open")
            compare(keys(page.userGrid).sort(), ["Day", "Night"])
            error.close()
        }

        // After the error the editor still makes a new preset; the chosen
        // one keeps its name.
        function test_aNewPresetStaysNewAfterATakenName() {
            showPage("QK10", [{ name: "Night" }, { name: "Day" }])
            switchSlot(1, true)
            choosePreset(page.userGrid, "Night")
            clickItem(child("plusButton"))
            tryVerify(() => page.editor.opened, 5000, "the editor opens")
            typeName("Day")
            pressEditorOk()
            const error = actionsPopup("nameTaken")
            tryVerify(() => error.opened, 5000, "the name-in-use error opens")
            mouseClick(error.buttonAt(2))
            tryVerify(() => !error.visible, 5000)
            typeName("Dawn")
            pressEditorOk()
            tryVerify(() => !page.editor.visible, 5000, "the editor closes")
            compare(userKeys().sort(), ["Dawn", "Day", "Night"])
            compare(page.presetTitle, "1 : Dawn")
        }

        function test_deletingTheChosenUserPresetWithNoSlotOnSwitchesNothingOn() {
            showPage("QK10", [{ name: "Night" }])
            choosePreset(page.userGrid, "Night")
            tryCompare(page, "presetTitle", "1 : Night", 5000)
            switchSlot(1, false)
            page.notNextDeleteChangeState(true)

            chooseMode(4)
            choosePreset(page.userGrid, "Night")
            tryVerify(() => menuButton("ok").enabled, 5000, "OK is enabled with a mark")
            const from = QKTestRig.received().length
            mouseClick(menuButton("ok"), 20, 10)
            const question = actionsPopup("deleteQuestion")
            tryVerify(() => question.opened, 5000, "the delete question opens")
            mouseClick(question.buttonAt(2))
            tryCompare(page, "editIndex", -1, 5000)
            compare(keys(page.userGrid), [])
            compare(page.venderGrid.presetName(), "Engage-M")
            compare(page.presetA, "Engage-M")
            verify(!QKApplication.loadingPreset)
            tryVerify(() => bulkDumpsSince(from) === 1, 5000, "block 0 gets the first factory preset")
            for (const id of slotIds)
                compare(QKTestRig.parameter(id, 0), 0, "no slot is switched on")
            verify(!QKTestRig.received().slice(from).some(r => r.kind === QKTestRig.SetParameter
                                                              && slotIds.includes(r.id)))
        }

        function test_theQK20TitleHasNoSlotPrefix() {
            showPage("QK20")
            compare(child("slotButton1", true), null)
            clickItem(child("gameEffectButton"))
            tryVerify(() => QKTestRig.parameter(slotIds[0], 0) === 1, 5000, "the button switches slot A on")
            tryVerify(() => page.presetTitle !== "", 5000)
            compare(page.presetTitle, page.currentPresetName)
            choosePreset(page.venderGrid, "Music")
            tryCompare(page, "presetTitle", "Music", 5000)
            compare(child("presetTitle").text, "Music")
            clickItem(child("gameEffectButton"))
            tryVerify(() => QKTestRig.parameter(slotIds[0], 0) === 0, 5000, "the button switches the slot off")
            tryCompare(child("presetTitle"), "opacity", 0.3, 5000)
        }

        function suppressNotices() {
            for (const notice of ["notNextCopyChangeState", "notNextExportChangeState", "notNextDeleteChangeState"])
                page[notice](true)
        }

        function userKeys() {
            return keys(page.userGrid)
        }

        function publishedUserKeys() {
            return QKApplication.gameUserPresetList.map(element => element.key)
        }

        function findButton(item, text) {
            if (item.text === text && item.clicked !== undefined && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findButton(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function markAndOk(grid, names) {
            choosePreset(grid, names[0])
            for (const name of names.slice(1)) {
                keyPress(Qt.Key_Control, Qt.ControlModifier)
                mouseClick(presetButton(grid, name), 54, 22, Qt.LeftButton, Qt.ControlModifier)
                keyRelease(Qt.Key_Control, Qt.NoModifier)
            }
            tryVerify(() => menuButton("ok").enabled, 5000, "OK is enabled with a mark")
            mouseClick(menuButton("ok"), 20, 10)
        }

        function test_copyAndImportGiveTheUserListNewNames() {
            showPage("QK10", [{ name: "Night" }])
            suppressNotices()
            switchSlot(1, true)
            chooseMode(0)
            markAndOk(page.venderGrid, ["Arena"])
            tryCompare(page, "editIndex", -1, 5000)
            compare(userKeys().sort(), ["Copy - Arena", "Night"])
            compare(publishedUserKeys(), userKeys())

            const folder = QKTestRig.scratchFolder("import")
            verify(GmPreset.exportFile(page.userGrid.fullPath("Night"), GmPreset.pass(folder) + "/x.qkpreset"))
            page.store.importGameUrl = folder
            chooseMode(1)
            const dialog = findChild(page.actions, "importDialog")
            tryCompare(dialog, "visible", true, 5000)
            let file = null
            tryVerify(() => (file = findChild(root.Overlay.overlay, "fileDialogDelegate0")) !== null, 5000,
                      "the preset file is listed")
            mouseDoubleClickSequence(file)
            tryCompare(dialog, "visible", false, 5000)
            tryCompare(page, "editIndex", -1, 5000)
            compare(userKeys().sort(), ["Copy - Arena", "Night", "Night(1)"])
            compare(publishedUserKeys(), userKeys())
            compare(page.store.importGameUrl.toString(), folder.toString())
        }

        function test_exportAsksAboutConflicts_data() {
            return [{ tag: "OK, then SKIP", answers: [{ ok: true }, { ok: false }], replaced: [0], kept: [1] },
                    { tag: "OK for all", answers: [{ ok: true, all: true }], replaced: [0, 1], kept: [] }]
        }

        // The folder holds files of both names with another preset in them.
        function test_exportAsksAboutConflicts(data) {
            showPage("QK10", [{ name: "Day" }, { name: "Night" }])
            suppressNotices()
            const target = QKTestRig.scratchFolder("export")
            const folder = GmPreset.pass(target)
            const stale = page.venderGrid.getListObjectsOfCurrentSort()[0]
            for (const name of ["Day", "Night"]) {
                verify(GmPreset.exportFile(stale.path, folder + "/x.qkpreset"))
                verify(GmPreset.renameFile(folder + "/" + stale.key + ".qkpreset", name))
            }
            const order = userKeys()
            chooseMode(2)
            markAndOk(page.userGrid, order)
            const dialog = findChild(page.actions, "exportDialog")
            tryCompare(dialog, "visible", true, 5000)
            dialog.selectedFolder = target
            dialog.accept()
            tryCompare(page, "editIndex", -1, 5000)

            const question = actionsPopup("overwriteQuestion")
            for (let i = 0; i < data.answers.length; ++i) {
                tryVerify(() => question.opened, 10000, "question " + i)
                compare(question.upperText, order[i] + " already exists here")
                if (data.answers[i].all)
                    mouseClick(question.getCheckBox())
                mouseClick(question.buttonAt(data.answers[i].ok ? 2 : 1))
                tryVerify(() => !question.visible, 5000)
            }
            tryVerify(() => GmPreset.exportFiles([], [], true), 10000, "the export batch ended")
            verify(!question.visible, "no further question")
            for (const name of data.replaced.map(i => order[i]))
                compare(GmPreset.friendlyName(folder + "/" + name + ".qkpreset"), name, name + " replaced")
            for (const name of data.kept.map(i => order[i]))
                compare(GmPreset.friendlyName(folder + "/" + name + ".qkpreset"), stale.key, name + " kept")
            compare(page.store.exportGameUrl.toString(), target.toString())
        }

        // The pointer moves in small steps, as a hand drags.
        function dragTo(from, to) {
            for (let i = 1; i <= 12; ++i)
                mouseMove(root, from.x + (to.x - from.x) * i / 12, from.y + (to.y - from.y) * i / 12)
        }

        function test_aSortedOrderOutlivesThePage() {
            showPage("QK10", [{ name: "A" }, { name: "B" }, { name: "C" }])
            const before = userKeys()
            compare(publishedUserKeys(), before)
            chooseMode(3)
            const first = presetButton(page.userGrid, before[0])
            const area = findChild(first, "sortArea")
            const start = first.mapToItem(root, 54, 22)
            const target = presetButton(page.userGrid, before[2]).mapToItem(root, 54, 22)
            mousePress(area, 54, 22)
            tryVerify(() => area.pressed, 5000, "the press reaches the button")
            dragTo(start, target)
            mouseRelease(root, target.x, target.y)
            const sorted = [before[2], before[1], before[0]]
            compare(userKeys(), sorted)
            mouseClick(menuButton("cancel"), 20, 10)
            tryCompare(page, "editIndex", -1, 5000)
            compare(publishedUserKeys(), sorted, "the new order is published")
            remakePage()
            compare(userKeys(), sorted, "a new page reads the sorted order")
        }

        function openEditorFor(name) {
            choosePreset(page.userGrid.fullPath(name) !== 0 ? page.userGrid : page.venderGrid, name)
            tryVerify(() => page.presetTitle.endsWith(name), 5000, page.presetTitle)
            clickItem(child("editButton"))
            tryVerify(() => page.editor.opened, 5000, "the editor opens")
        }

        // An edit on the mixer's block 0 through the editor's focus switch.
        function editFocusSwitch() {
            const before = QKTestRig.parameter(focusOn, 0)
            clickItem(editorPart("focusSwitch"))
            tryVerify(() => QKTestRig.parameter(focusOn, 0) === 1 - before, 5000, "the edit reaches the mixer")
            return before
        }

        readonly property int focusOn: VXParamID.PARAM_GAME_FX_ONF

        function test_cancellingAnEditGivesTheSlotItsPresetBack() {
            showPage("QK10", [{ name: "Night" }])
            switchSlot(1, true)
            openEditorFor("Night")
            const before = editFocusSwitch()
            mouseClick(findChild(editorPart("okCancel"), "cancel"), 32, 20)
            const question = findChild(page.editor.contentItem, "confirmation")
            tryVerify(() => question.opened, 5000, "the edit's question opens")
            mouseClick(question.buttonAt(2))
            tryVerify(() => !page.editor.visible, 5000, "the editor closes")
            tryVerify(() => QKTestRig.parameter(focusOn, 0) === before, 5000, "the preset's value is back")
            compare(page.editChannel, -1)
            compare(userKeys(), ["Night"])
        }

        function test_aSlotSwitchedOffOnTheMixerDiscardsTheEdit() {
            showPage("QK10")
            switchSlot(1, true)
            openEditorFor("Arena")
            const before = editFocusSwitch()
            verify(QKTestRig.turnKnob(slotIds[0], 0, 0))
            const message = findChild(page.editor.contentItem, "terminationMessage")
            tryVerify(() => message.opened, 5000, "the discard message opens")
            mouseClick(message.buttonAt(2))
            tryVerify(() => !page.editor.visible, 5000, "the editor closes")
            tryVerify(() => QKTestRig.parameter(focusOn, 0) === before, 5000, "block 0 gets Arena's data back")
            compare(page.editChannel, -1)
        }

        function test_aPresetPickedOnTheStreamDeckIsChosen() {
            showPage("QK10", [{ block: 1, name: "Night" }])
            switchSlot(2, true)
            QKApplication.gameFxCurrentPreset = "Night"
            compare(page.userGrid.presetName(), "Night")
            compare(page.venderGrid.checkedIndex, -1)
            compare(page.presetTitle, "2 : Night")
            tryVerify(() => mixerName(1) === "Night, attribute 2", 5000, mixerName(1))
            QKApplication.gameFxCurrentPreset = "Relax"
            compare(page.venderGrid.presetName(), "Relax")
            tryVerify(() => mixerName(1) === "Relax, attribute 1", 5000, mixerName(1))
            QKApplication.gameFxCurrentPreset = "No such preset"
            compare(QKApplication.gameFxCurrentPreset, "")
            compare(page.venderGrid.presetName(), "Relax")
        }

        // The shell's call after the mixer sent all its data: a user preset
        // the mixer names is made again when its file is gone, and one that
        // is there takes the mixer's data.
        function test_followingTheMixer() {
            showPage("QK10", [{ name: "Night" }, { block: 2, name: "Lost" }])
            switchSlot(1, true)
            choosePreset(page.userGrid, "Night")
            switchSlot(3, true)
            choosePreset(page.userGrid, "Lost")
            tryVerify(() => mixerName(2) === "Lost, attribute 2", 5000, mixerName(2))
            verify(GmPreset.deleteFile(page.userGrid.fullPath("Lost")))
            remakePage()
            const edited = 1 - QKTestRig.parameter(focusOn, 0)
            verify(QKTestRig.turnKnob(focusOn, 0, edited))
            tryVerify(() => focusProbe.value() === edited, 5000, "the application has the mixer's edit")

            page.loadPreset(true, false, true)
            page.selectLoadPreset()
            compare(userKeys().sort(), ["Lost", "Night"])
            compare([page.presetA, page.presetC], ["Night", "Lost"])
            compare(QKTestRig.parameter(slotIds[0], 0), 0, "the mixer keeps one slot on")
            compare(page.userGrid.presetName(), "Lost", "the active slot's preset is chosen")

            switchSlot(1, true)
            choosePreset(page.venderGrid, "Arena")
            tryVerify(() => mixerName(0) === "Arena, attribute 1", 5000, mixerName(0))
            tryVerify(() => QKTestRig.parameter(focusOn, 0) !== edited, 5000, "Arena has the other value")
            choosePreset(page.userGrid, "Night")
            tryVerify(() => QKTestRig.parameter(focusOn, 0) === edited, 5000, "Night holds the mixer's edit")
        }

        function test_theQK20ShowsBlock0sPresetWithNoSlotOn() {
            showPage("QK20")
            const name = mixerName(0).split(",")[0]
            verify(name !== "")
            compare(page.presetA, name)
            compare(page.presetTitle, name)
            compare(page.venderGrid.presetName(), name)
            verify(!child("gameEffectButton").onValue)
        }

        // Set up by the shell, the QK20 page puts the mixer's current game
        // effect button back to 0.
        function test_theQK20SetUpResetsTheCurrentButton() {
            showPage("QK20")
            const current = VXParamID.PARAM_CURRENT_GAME_EFFECT_BUTTON
            setOnMixer(current, 1)
            // Until the application has heard the 1, writing 0 would change
            // nothing it knows of and send nothing.
            const heard = createTemporaryQmlObject(
                "import vxframework 1.0; VXParameterAccessor { paramID: VXParamID.PARAM_CURRENT_GAME_EFFECT_BUTTON; channelNo: 0 }",
                root)
            tryVerify(() => heard.value() === 1, 5000, "the application has heard the mixer")
            remakePage()
            tryVerify(() => QKTestRig.parameter(current, 0) === 0, 5000)
        }

        function test_resetDiscardsTheAreasChanges() {
            showPage("QK10")
            verify(QKTestRig.turnKnob(VXParamID.PARAM_DIRTY_FLAG_GAME_FX, 0, 1))
            const reset = child("resetButton")
            tryVerify(() => reset.visible, 5000, "the changed-mark shows RESET")
            const from = QKTestRig.received().length
            clickItem(reset)
            const question = child("resetPopup")
            tryVerify(() => question.opened, 5000)
            mouseClick(question.buttonAt(2))
            tryVerify(() => QKTestRig.received().slice(from).some(r => r.kind === QKTestRig.DiscardConfig
                                                                       && r.number === 4), 5000)
        }

        function test_theInactiveMarkIsClearedAtOnce() {
            showPage("QK10")
            page.deActive = true
            verify(!page.deActive)
        }

        function test_screenshots_data() {
            const modes = [{ mode: -1, tag: "normal" }, { mode: 0, tag: "copy" }, { mode: 1, tag: "import" },
                           { mode: 2, tag: "export" }, { mode: 3, tag: "sort" }, { mode: 4, tag: "delete" }]
            const rows = []
            for (const mixer of ["QK10", "QK20"]) {
                for (const entry of modes)
                    rows.push({ tag: mixer + " " + entry.tag, mixer: mixer, mode: entry.mode })
            }
            return rows
        }

        // Each mode with a slot on, a user preset chosen and, in an edit
        // mode, one marked.
        function test_screenshots(data) {
            showPage(data.mixer, [{ name: "Night" }, { name: "Day" }, { name: "Long preset name for the grid" }])
            suppressNotices()
            clickItem(child(data.mixer === "QK10" ? "slotButton1" : "gameEffectButton"))
            tryVerify(() => QKTestRig.parameter(slotIds[0], 0) === 1, 5000)
            choosePreset(page.userGrid, "Night")
            tryCompare(page, "presetTitle", (data.mixer === "QK10" ? "1 : " : "") + "Night", 5000)
            if (data.mode >= 0) {
                chooseMode(data.mode)
                if (data.mode !== 1)
                    choosePreset(page.userGrid, "Day")
            }
            if (data.mode === 1)
                tryVerify(() => findChild(page.actions, "importDialog").visible, 5000, "the import dialog opens")
            screenshot("GameFxView_" + data.mixer + "_" + data.tag.split(" ")[1])
            if (data.mode === 1)
                findChild(page.actions, "importDialog").reject()
            page.presetEditCancel()
            tryCompare(page, "editIndex", -1, 5000)
        }
    }
}
