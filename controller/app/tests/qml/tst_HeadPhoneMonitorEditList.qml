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

// The headphone monitor page's edit list: delete, import, copy, export,
// sort and the edit modes by model, and RESET's category.
HeadPhoneMonitorTestCase {
    id: root
    name: "HeadPhoneMonitorEditList"

    // With the EQ off the first factory preset is chosen without
    // switching it on.
    function test_deletingTheCheckedUserPresetChoosesTheFirstFactoryPreset_data() {
        return [
            { tag: "EQ on", eqOn: 1 },
            { tag: "EQ off", eqOn: 0 }
        ]
    }

    function test_deletingTheCheckedUserPresetChoosesTheFirstFactoryPreset(data) {
        use("QK10")
        makeUserPreset("Mine", 150)
        makeUserPreset("Other", 155)
        open("QK10")
        mouseClick(buttonOf(view.userGrid, "Mine"))
        tryVerify(() => QKTestRig.parameter(gain1, 0) === 150, 5000)
        setOnMixer(eqOnf, data.eqOn)
        tryVerify(() => view.eqOn === (data.eqOn === 1), 5000)
        const from = writes(eqOnf, 0).length
        chooseMode(4)
        mouseClick(buttonOf(view.userGrid, "Mine"))
        mouseClick(pairButton("ok"))
        answer(child(view.actions, "deleteQuestion"), 2)
        compare(userKeys(), ["Other"])
        compare(view.venderGrid.presetName(), "Gaming Headphones")
        compare(view.userGrid.checkedIndex, -1)
        compare(child(view, "presetName").text, "Gaming Headphones")
        compare(QKApplication.hpUserPresetList.map(p => p.key), ["Other"])
        verify(!QKApplication.loadingPreset)
        tryVerify(() => QKTestRig.parameter(gain1, 0) === factoryGains[0], 5000)
        barrier()
        compare(writes(eqOnf, from), [])
    }

    // Only monitor EQ presets come in; a name already taken gets a
    // number.
    function test_importThroughTheDialog() {
        use("QK10")
        const gameFolder = QKTestRig.scratchFolder("game effect")
        presetFileIn(gameFolder, "Night", true)
        const monitorFolder = QKTestRig.scratchFolder("monitor")
        presetFileIn(monitorFolder, "Mine")
        makeUserPreset("Mine", 150)
        open("QK10")
        const dialog = child(view.actions, "importDialog")
        for (const folder of [gameFolder, monitorFolder]) {
            view.settings.importUrl = folder
            chooseMode(1)
            tryCompare(dialog, "visible", true, 5000)
            compare(dialog.currentFolder.toString(), folder.toString())
            let file = null
            tryVerify(() => (file = findChild(root.Overlay.overlay, "fileDialogDelegate0")) !== null, 5000,
                      "the preset file listed")
            mouseClick(file)
            if (folder === gameFolder) {
                QKTestRig.saveScreenshot(view, "HeadPhoneMonitorView_QK10_import")
            }
            mouseDoubleClickSequence(file)
            tryCompare(dialog, "visible", false, 5000)
            compare(view.editIndex, -1)
            if (folder === gameFolder) {
                compare(userKeys(), ["Mine"], "the game effect preset is not imported")
                const refused = child(view.actions, "importRefused")
                tryVerify(() => refused.opened, 5000, "the refused file is named")
                verify(refused.upperText.indexOf("Night.qkpreset") !== -1, refused.upperText)
                mouseClick(refused.buttonAt(2))
                tryVerify(() => !refused.visible, 5000)
            }
        }
        compare(userKeys().sort(), ["Mine", "Mine(1)"])
        compare(keys(view.userGrid), ["Mine", "Mine(1)"])
        compare(QKApplication.hpUserPresetList.map(p => p.key), ["Mine", "Mine(1)"])
        compare(view.settings.importUrl.toString(), monitorFolder.toString())
    }

    // The marked presets of both grids are copied into the user folder.
    function test_copyFromBothGrids() {
        use("QK10")
        makeUserPreset("Mine", 150)
        open("QK10")
        chooseMode(0)
        mouseClick(buttonOf(view.venderGrid, "Headphones"))
        clickHoldingControl(buttonOf(view.userGrid, "Mine"))
        compare([view.venderGrid.selectedCount(), view.userGrid.selectedCount()], [1, 1])
        QKTestRig.saveScreenshot(view, "HeadPhoneMonitorView_QK10_copy")
        mouseClick(pairButton("ok"))
        compare(view.editIndex, -1)
        compare(keys(view.userGrid)[0], "Mine")
        compare(keys(view.userGrid).slice(1).sort(), ["Copy - Headphones", "Copy - Mine"])
        compare(QKApplication.hpUserPresetList.map(p => p.key), keys(view.userGrid))
        compare(keys(view.venderGrid), factoryNames, "nothing is written into the factory folder")
    }

    // The answers reach the batch on the pool thread; the check box
    // applies the answer to the conflicts after it.
    function test_exportAsksAboutConflicts_data() {
        return [
            { tag: "OK", answers: [{ ok: true }, { ok: false }], replaced: [true, false] },
            { tag: "SKIP", answers: [{ ok: false }, { ok: true }], replaced: [false, true] },
            { tag: "OK for all", answers: [{ ok: true, all: true }], replaced: [true, true] }
        ]
    }

    function test_exportAsksAboutConflicts(data) {
        use("QK10")
        makeUserPreset("One", 150)
        makeUserPreset("Two", 155)
        const target = QKTestRig.scratchFolder("export")
        const folder = GmPreset.pass(target)
        // Files of both names there already, holding a factory preset.
        const stale = GmPreset.presetList(GmPreset.PresetType_HeadphoneVender)[0]
        for (const name of ["One", "Two"]) {
            verify(GmPreset.exportFile(stale.path, folder + "/x.qkpreset"))
            verify(GmPreset.renameFile(folder + "/" + stale.key + ".qkpreset", name))
        }
        open("QK10")
        const order = keys(view.userGrid)
        chooseMode(2)
        mouseClick(buttonOf(view.userGrid, order[0]))
        clickHoldingControl(buttonOf(view.userGrid, order[1]))
        mouseClick(pairButton("ok"))
        const dialog = child(view.actions, "exportDialog")
        tryCompare(dialog, "visible", true, 5000)
        dialog.selectedFolder = target
        dialog.accept()
        const popup = child(view.actions, "overwriteQuestion")
        for (let i = 0; i < data.answers.length; ++i) {
            tryVerify(() => popup.opened, 10000, "question " + i)
            compare(popup.upperText, order[i] + " already exists here")
            if (i === 0)
                QKTestRig.saveScreenshot(view, "HeadPhoneMonitorView_QK10_overwrite")
            if (data.answers[i].all)
                mouseClick(popup.getCheckBox())
            answer(popup, data.answers[i].ok ? 2 : 1)
        }
        awaitNoBatch()
        verify(!popup.visible, "no further question")
        // Asked in the grid's order.
        compare(order.map(name => GmPreset.friendlyName(folder + "/" + name + ".qkpreset")),
                order.map((name, i) => data.replaced[i] ? name : stale.key))
        compare(view.settings.exportUrl.toString(), target.toString())
    }

    // The order left by Sort is the order of the next page made.
    function test_theSortedOrderOutlivesThePage() {
        use("QK10")
        for (const name of ["A", "B", "C"])
            makeUserPreset(name, 150)
        open("QK10")
        const before = keys(view.userGrid)
        chooseMode(3)
        verify(!pairButton("ok").visible)
        const button = buttonOf(view.userGrid, before[0])
        const area = child(button, "sortArea")
        const start = button.mapToItem(root, 54, 22)
        const end = buttonOf(view.userGrid, before[2]).mapToItem(root, 44, 22)
        mousePress(area, 54, 22)
        tryVerify(() => area.pressed, 5000, "the press reaches the button")
        for (let i = 1; i <= 12; ++i)
            mouseMove(root, start.x + (end.x - start.x) * i / 12, start.y)
        mouseRelease(root, end.x, end.y)
        const sorted = keys(view.userGrid)
        verify(sorted[0] !== before[0], "the drag moved the first preset")
        QKTestRig.saveScreenshot(view, "HeadPhoneMonitorView_QK10_sort")
        // EXIT takes a marked preset.
        mouseClick(buttonOf(view.userGrid, sorted[0]))
        tryVerify(() => pairButton("cancel").enabled, 5000)
        compare(keys(view.userGrid), sorted)
        mouseClick(pairButton("cancel"))
        compare(view.editIndex, -1)
        compare(QKApplication.hpUserPresetList.map(p => p.key), sorted)
        // Its settings are written as it goes.
        const items = root.children.length
        view.destroy()
        tryVerify(() => root.children.length === items - 1, 5000)
        open("QK10")
        compare(keys(view.userGrid), sorted)
    }

    // Each mode on each model, for the eye.
    function test_theEditModesByModel_data() {
        const rows = []
        for (const model of ["QK10", "QK20"]) {
            for (const mode of [0, 2, 3, 4])
                rows.push({ tag: model + " mode " + mode, model: model, mode: mode })
        }
        return rows
    }

    function test_theEditModesByModel(data) {
        use(data.model)
        for (const name of ["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"])
            makeUserPreset(name, 150)
        open(data.model)
        chooseMode(data.mode)
        mouseClick(buttonOf(view.userGrid, "Beta"))
        compare(child(view, "presetName").opacity, 0.3)
        compare(child(view, "editButton").enabled, false)
        compare(child(view, "newButton").enabled, false)
        waitForRendering(view)
        QKTestRig.saveScreenshot(view, "HeadPhoneMonitorView_" + data.model + "_mode" + data.mode)
        mouseClick(pairButton("cancel"))
        compare(view.editIndex, -1)
    }

    function test_resetDiscardsTheMonitorArea_data() {
        return [
            { tag: "flag set", clearedWhileAsking: false, sent: [8] },
            { tag: "flag cleared while asking", clearedWhileAsking: true, sent: [0] }
        ]
    }

    function test_resetDiscardsTheMonitorArea(data) {
        open("QK10")
        setOnMixer(dirtyMonitor, 1)
        const resetButton = child(view, "resetButton")
        tryVerify(() => resetButton.visible, 5000, "RESET shown with the changed mark")
        child(view, "resetPopup").notNext = false
        const discards = () => QKTestRig.received().filter(r => r.kind === QKTestRig.DiscardConfig)
                                                   .map(r => r.number)
        const from = discards().length
        mouseClick(resetButton)
        const popup = child(view, "resetPopup")
        tryVerify(() => popup.opened, 5000)
        if (data.clearedWhileAsking) {
            setOnMixer(dirtyMonitor, 0)
            tryVerify(() => !child(view, "changedMark").visible, 5000)
        }
        mouseClick(popup.buttonAt(2))
        tryVerify(() => discards().length > from, 5000)
        barrier()
        compare(discards().slice(from), data.sent)
    }
}
