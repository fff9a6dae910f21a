import QtQuick
import QtTest
import vqkapp 1.0
import vxframework 1.0
import qktest 1.0
import "qrc:/view"
import "qrc:/view/detail/preset"

// The preset grids of a page on the display, over preset files in scratch
// folders: the layout, choosing and marking with the mouse and the real
// modifier keys, the list merges, the export's questions from the pool
// thread, and dragging in Sort mode.
Item {
    id: root
    width: 960
    height: 540

    Rectangle {
        anchors.fill: parent
        color: "#202020"
    }

    // The preset files are written only while there is a bridge.
    ParameterModelBridge { id: bridge }

    Component {
        id: pageComponent
        ContentView {
            id: page
            property alias vender: vender
            property alias user: user

            UserPresetView {
                id: vender
                objectName: "vender"
                x: 149
                y: 20
                width: 675
                height: 90
                userPreset: false
                rowCount: 1
                labelText: "PRESETS"
                labelX: 51
                labelY: 16
                shiftPress: page.shiftPress
                controlPress: page.controlPress
            }
            UserPresetView {
                id: user
                objectName: "user"
                x: 149
                y: 150
                width: 675
                height: 230
                labelText: "USER PRESETS"
                labelX: 51
                labelY: 16
                shiftPress: page.shiftPress
                controlPress: page.controlPress
            }
            PresetGridLink {
                first: vender
                second: user
            }
        }
    }

    SignalSpy { id: venderGameSpy; signalName: "openOverWriteGameMessage" }
    SignalSpy { id: userGameSpy; signalName: "openOverWriteGameMessage" }
    SignalSpy { id: venderHpSpy; signalName: "openOverWriteHpMessage" }
    SignalSpy { id: userHpSpy; signalName: "openOverWriteHpMessage" }

    TestCase {
        name: "UserPresetView"
        when: windowShown

        property var page
        property string source

        function initTestCase() {
            GmPreset.installUserPreset()
            // Earlier test files of one process may have installed the factory presets too.
            const custom = GmPreset.presetList(GmPreset.PresetType_MicInput).find(entry => entry.key === "Custom")
            verify(custom !== undefined, "the shipped Custom preset")
            source = custom.path
        }

        // The shipped user preset, copied under a new name into the folder.
        function makePreset(folder, name) {
            const path = GmPreset.createNewFilename(folder + "/new.qkpreset")
            verify(GmPreset.copyFile(source, path, true, false))
            verify(GmPreset.setFrieandName(path, name, false))
            return { key: name, path: path, type: 2 }
        }

        function makePresets(folderName, names) {
            const folder = GmPreset.pass(QKTestRig.scratchFolder(folderName))
            verify(folder !== "")
            return names.map(name => makePreset(folder, name))
        }

        function numbered(prefix, n) {
            return Array.from({ length: n }, (_, i) => prefix + i)
        }

        function keys(view) {
            return view.getListObjectsOfCurrentSort().map(element => element.key)
        }

        function marked(view) {
            const list = view.getListObjectsOfCurrentSort()
            return list.map((element, i) => element.selected ? i : -1).filter(i => i >= 0)
        }

        function gridOf(view) {
            return findChild(view, "grid")
        }

        function buttonAt(view, index) {
            const cell = gridOf(view).itemAtIndex(index)
            verify(cell !== null, "cell " + index + " exists")
            return findChild(cell, "presetButton")
        }

        function click(view, index) {
            mouseClick(buttonAt(view, index))
        }

        function clickHolding(key, modifier, view, index) {
            keyPress(key, modifier)
            mouseClick(buttonAt(view, index), 54, 22, Qt.LeftButton, modifier)
            keyRelease(key, Qt.NoModifier)
        }

        function init() {
            page = createTemporaryObject(pageComponent, root)
            page.forceActiveFocus()
        }

        function cleanup() {
            // A batch left waiting by a failed check ends here.
            GmPreset.setOverWrite(false)
            GmPreset.setSkip(true)
            GmPreset.wakeApp()
        }

        function test_twoRowsOfElevenShowSixColumnsFiveVisible_data() {
            return [
                { tag: "10 presets fit", count: 10, columns: 5, bar: false },
                { tag: "11 presets", count: 11, columns: 6, bar: true }
            ]
        }

        function test_twoRowsOfElevenShowSixColumnsFiveVisible(data) {
            page.user.fileList(makePresets("layout", numbered("P", data.count)))
            const grid = gridOf(page.user)
            compare(grid.width, 5 * 118)
            compare(grid.height, 2 * 65)
            compare(grid.contentWidth, data.columns * 118)
            const first = buttonAt(page.user, 0).mapToItem(grid, 0, 0)
            const second = buttonAt(page.user, 1).mapToItem(grid, 0, 0)
            const third = buttonAt(page.user, 2).mapToItem(grid, 0, 0)
            compare(second.x, first.x, "index 1 in the same column")
            compare(second.y, first.y + 65, "index 1 below index 0")
            compare(third.x, first.x + 118)
            compare(findChild(page.user, "scrollBar").visible, data.bar)
        }

        function test_shiftClickMarksTheRangeAndClearsTheOtherGrid() {
            page.vender.fileList(makePresets("vender", ["V0", "V1", "V2"]))
            page.user.fileList(makePresets("user", numbered("U", 11)))
            page.vender.editIndex = 0
            page.user.editIndex = 0
            click(page.user, 2)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.vender, 1)
            compare(marked(page.vender), [1])
            compare(marked(page.user), [2], "a click with Control leaves the other grid")
            clickHolding(Qt.Key_Shift, Qt.ShiftModifier, page.user, 6)
            compare(marked(page.user), [2, 3, 4, 5, 6])
            compare(marked(page.vender), [])
            compare(page.vender.selectedIndex, -1)
            verify(!page.shiftPress)
        }

        function test_aPlainClickOnOneOfThreeMarkedLeavesIt_data() {
            return [
                { tag: "the last one marked", index: 4 },
                { tag: "another one", index: 3 },
                { tag: "the first of the range", index: 2 }
            ]
        }

        function test_aPlainClickOnOneOfThreeMarkedLeavesIt(data) {
            page.user.fileList(makePresets("user", numbered("U", 6)))
            page.user.editIndex = 4
            click(page.user, 2)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 3)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 4)
            compare(marked(page.user), [2, 3, 4])
            click(page.user, data.index)
            compare(marked(page.user), [data.index])
            compare(page.user.selectedIndex, data.index)
            click(page.user, data.index)
            compare(marked(page.user), [], "a plain click on the only marked one unmarks it")
            compare(page.user.selectedIndex, -1)
        }

        function test_choosingInNormalMode() {
            page.user.fileList(makePresets("user", numbered("U", 4)))
            page.user.eqOn = true
            click(page.user, 2)
            compare(page.user.checkedIndex, 2)
            compare(page.user.presetName(), "U2")
            compare(page.user.changedEqOn, false, "the effect is on")
            page.user.eqOn = false
            click(page.user, 1)
            compare(page.user.getListObjectsOfCurrentSort().map(element => element.checked),
                    [false, true, false, false])
            compare(page.user.changedEqOn, true, "the page is asked to switch the effect on")
            keyClick(Qt.Key_Right)
            compare(page.user.presetName(), "U3")
            keyClick(Qt.Key_Up)
            compare(page.user.presetName(), "U2")
            keyClick(Qt.Key_Right)
            compare(page.user.presetName(), "U2", "no preset two further on")
            keyClick(Qt.Key_Down)
            compare(page.user.presetName(), "U3")
            keyClick(Qt.Key_Down)
            compare(page.user.presetName(), "U3", "already in the lower row")
            page.user.editIndex = 0
            keyClick(Qt.Key_Left)
            compare(page.user.checkedIndex, 3, "the keys choose in normal mode only")
        }

        function test_sortModeMarksOnlyTheLastPressed() {
            page.user.fileList(makePresets("user", numbered("U", 6)))
            page.user.editIndex = 3
            click(page.user, 1)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 3)
            compare(marked(page.user), [3])
            compare(page.user.selectedIndex, 3)
        }

        function test_fileListKeepsTheOrderAndAppendsNewPresets() {
            const presets = makePresets("user", ["A", "B", "C", "D"])
            page.user.fileList([presets[3], presets[2], presets[1], presets[0]])
            compare(keys(page.user), ["D", "C", "B", "A"], "an empty grid takes the list's order")
            click(page.user, 3)
            compare(page.user.presetName(), "A")
            verify(GmPreset.deleteFile(presets[2].path))
            const imported = makePreset(GmPreset.pass(QKTestRig.scratchFolder("import")), "E")
            const renamed = { key: "B2", path: presets[1].path, type: 2 }
            page.user.fileList([imported, presets[0], renamed, presets[3]])
            compare(keys(page.user), ["D", "B2", "A", "E"])
            compare(page.user.checkedIndex, 2, "the choice stays on its preset")
            compare(page.user.presetName(), "A")
            page.user.fileList([imported])
            compare(page.user.checkedIndex, -1, "the chosen preset has gone")
            compare(keys(page.user), ["E"])
        }

        function test_namesAndPathsOutsideTheList_data() {
            return [
                { tag: "none chosen", checked: -1 },
                { tag: "past the end", checked: 3 },
                { tag: "far past the end", checked: 40 }
            ]
        }

        function test_namesAndPathsOutsideTheList(data) {
            page.user.fileList(makePresets("user", ["A", "B", "C"]))
            page.user.checkedIndex = data.checked
            compare(page.user.presetName(), "")
            compare(page.user.presetPath(), "")
        }

        function test_lookups() {
            const presets = makePresets("user", ["A", "B"])
            compare(page.user.leadPath(), "")
            page.user.fileList(presets)
            compare(page.user.leadPath(), presets[0].path)
            compare(page.user.fullPath("B"), presets[1].path)
            compare(page.user.fullPath("b"), 0)
            verify(page.user.existFriendName("A"))
            verify(!page.user.existFriendName("a"))
            compare(page.user.existUuid(GmPreset.uuid(presets[1].path)), "B")
            compare(page.user.friendName("no such uuid"), 0)
            page.user.selectLoadPreset("B", false, 2, 0)
            compare([page.user.checkedIndex, page.user.currentIndex], [1, 1])
            page.user.selectLoadPreset("Z", false, 2, 0)
            compare([page.user.checkedIndex, page.user.currentIndex], [-1, -1])
            compare(page.user.getListObjectsOfCurrentSort().map(element => element.checked), [false, false])
            page.user.selectIndex("A")
            compare(page.user.presetName(), "A")
            verify(page.user.selectBegining())
            page.user.selectOff()
            compare(page.user.presetName(), "")
        }

        function test_copyAndDeleteTheMarkedPresets() {
            const presets = makePresets("user", ["A", "B", "C"])
            page.user.fileList(presets)
            page.user.editIndex = 0
            click(page.user, 0)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 2)
            page.user.copyFiles()
            const folder = presets[0].path.substring(0, presets[0].path.lastIndexOf("/"))
            verify(GmPreset.isFriend(folder + "/none.qkpreset", "Copy - A", false))
            verify(GmPreset.isFriend(folder + "/none.qkpreset", "Copy - C", false))
            verify(!GmPreset.isFriend(folder + "/none.qkpreset", "Copy - B", false))
            page.user.deleteFiles()
            compare(GmPreset.friendlyName(presets[0].path), "")
            compare(GmPreset.friendlyName(presets[1].path), "B")
            compare(GmPreset.friendlyName(presets[2].path), "")
        }

        function test_everyGridRelaysTheExportQuestion_data() {
            return [
                { tag: "game effect", gameExport: true },
                { tag: "headphone monitor", gameExport: false }
            ]
        }

        function test_everyGridRelaysTheExportQuestion(data) {
            page.vender.fileList(makePresets("vender", ["V0"]))
            const presets = makePresets("user", ["Live", "Night"])
            page.user.fileList(presets)
            const target = QKTestRig.scratchFolder("target")
            const targetFolder = GmPreset.pass(target)
            verify(GmPreset.exportFile(presets[0].path, targetFolder + "/x.qkpreset"))
            const spies = [venderGameSpy, userGameSpy, venderHpSpy, userHpSpy]
            venderGameSpy.target = page.vender
            venderHpSpy.target = page.vender
            userGameSpy.target = page.user
            userHpSpy.target = page.user
            for (const spy of spies)
                spy.clear()
            page.user.editIndex = 2
            click(page.user, 0)
            clickHolding(Qt.Key_Control, Qt.ControlModifier, page.user, 1)
            verify(page.user.exportFiles(target, data.gameExport))
            const asked = data.gameExport ? [venderGameSpy, userGameSpy] : [venderHpSpy, userHpSpy]
            const quiet = data.gameExport ? [venderHpSpy, userHpSpy] : [venderGameSpy, userGameSpy]
            for (const spy of asked)
                tryCompare(spy, "count", 1, 10000)
            compare(asked[0].signalArguments[0][0], "Live")
            compare(asked[1].signalArguments[0][0], "Live")
            GmPreset.setOverWrite(true)
            GmPreset.setSkip(false)
            GmPreset.wakeApp()
            tryVerify(() => GmPreset.friendlyName(targetFolder + "/Night.qkpreset") === "Night", 10000)
            compare(GmPreset.friendlyName(targetFolder + "/Live.qkpreset"), "Live")
            for (const spy of quiet)
                compare(spy.count, 0)
            compare(asked[0].count, 1, "one question")
        }

        function test_theWheelMovesTheBarAColumn() {
            page.user.fileList(makePresets("user", numbered("U", 14)))
            const grid = gridOf(page.user)
            mouseWheel(gridOf(page.user), 200, 60, 0, 120)
            tryCompare(grid, "contentX", 118)
            mouseWheel(gridOf(page.user), 200, 60, 0, 60)
            compare(grid.contentX, 118, "half a notch")
            mouseWheel(gridOf(page.user), 200, 60, 0, 60)
            tryCompare(grid, "contentX", 236)
            mouseWheel(gridOf(page.user), 200, 60, 0, 120)
            compare(grid.contentX, 236, "the last column is shown")
            mouseWheel(gridOf(page.user), 200, 60, 0, -240)
            tryCompare(grid, "contentX", 0)
        }

        function test_resetFileListKeepsTheScrollPosition() {
            page.user.fileList(makePresets("user", numbered("U", 14)))
            const grid = gridOf(page.user)
            mouseWheel(gridOf(page.user), 200, 60, 0, 240)
            tryCompare(grid, "contentX", 236)
            page.user.resetFileList()
            compare(keys(page.user), numbered("U", 14))
            compare(grid.contentX, 236)
        }

        function screenshot(name) {
            verify(QKTestRig.saveScreenshot(root, "UserPresetView_" + name) !== "")
        }

        function test_screenshots() {
            page.vender.fileList(makePresets("vender", ["Engage-M", "Engage-C", "Engage-R", "Search"]))
            page.user.fileList(makePresets("user", numbered("User preset ", 9).concat(
                                               ["A preset name far too long for two lines of this button"])))
            page.user.eqOn = true
            click(page.user, 3)
            screenshot("normal_eqOn")
            page.user.eqOn = false
            screenshot("normal_eqOff")
            page.vender.editIndex = 2
            page.user.editIndex = 2
            click(page.user, 1)
            clickHolding(Qt.Key_Shift, Qt.ShiftModifier, page.user, 4)
            screenshot("edit_marked")
        }

        // Every cell at its index's place: no slide is left half-way.
        function settled(view) {
            const grid = gridOf(view)
            for (let i = 0; i < view.count(); ++i) {
                const cell = grid.itemAtIndex(i)
                if (cell && (cell.x !== Math.floor(i / view.rowCount) * 118 || cell.y !== (i % view.rowCount) * 65))
                    return false
            }
            return true
        }

        function sortArea(view, index) {
            return findChild(buttonAt(view, index), "sortArea")
        }

        // Presses the button in Sort mode and holds it until the press
        // reaches the button.
        function holdInSortMode(view, index) {
            const area = sortArea(view, index)
            mousePress(area, 54, 22)
            tryVerify(() => area.pressed, 5000, "the press reaches the button")
            return area
        }

        // The pointer moves in small steps to the point of the page.
        function dragTo(from, x, y) {
            const steps = 12
            for (let i = 1; i <= steps; ++i)
                mouseMove(root, from.x + (x - from.x) * i / steps, from.y + (y - from.y) * i / steps)
        }

        function centreOf(view, index) {
            return buttonAt(view, index).mapToItem(root, 54, 22)
        }

        function test_aDragInSortModeSwaps() {
            page.user.fileList(makePresets("user", numbered("U", 11)))
            page.user.editIndex = 3
            const grid = gridOf(page.user)
            const start = centreOf(page.user, 0)
            const target = centreOf(page.user, 4)
            holdInSortMode(page.user, 0)
            dragTo(start, target.x - 40, target.y)
            dragTo(Qt.point(target.x - 40, target.y), target.x - 10, target.y)
            // Each element passed over takes the dragged one's last place.
            compare(keys(page.user).slice(0, 5), ["U2", "U1", "U4", "U3", "U0"])
            compare(grid.contentX, 0, "no flicking while a button is held")
            waitForRendering(grid)
            tryVerify(() => settled(page.user), 5000)
            screenshot("sort_dragging")
            mouseRelease(root, target.x - 10, target.y)
            compare(keys(page.user).slice(0, 5), ["U2", "U1", "U4", "U3", "U0"])
            waitForRendering(grid)
            tryVerify(() => settled(page.user), 5000)
            compare(buttonAt(page.user, 4).mapToItem(grid, 0, 0), Qt.point(4 * 118 / 2 + 5, 10),
                    "the dropped button back in its cell")
            compare(page.user.getListObjectsOfCurrentSort().map(element => element.selected).indexOf(true), -1,
                    "a drag marks nothing")
            const uuids = GmPreset.uuidListFrom(page.user.getListObjectsOfCurrentSort())
            compare(uuids.length, 11)
            compare(uuids[4], GmPreset.uuid(page.user.fullPath("U0")))
        }

        function test_aDragPastTheEdgeShiftsAColumn_data() {
            return [
                { tag: "right, the last element hidden", count: 11, notches: 0, toRight: true, shifted: 118,
                  dropIndex: 10 },
                { tag: "right, held past the edge", count: 14, notches: 0, toRight: true, shifted: 236,
                  dropIndex: 12 },
                { tag: "right, the last element shown", count: 11, notches: 1, toRight: true, shifted: -1,
                  dropIndex: 10 },
                { tag: "left, the first element hidden", count: 11, notches: 1, toRight: false, shifted: 0,
                  dropIndex: 0 },
                { tag: "left, held past the edge", count: 14, notches: 2, toRight: false, shifted: 0,
                  dropIndex: 0 },
                { tag: "left, the first element shown", count: 11, notches: 0, toRight: false, shifted: -1,
                  dropIndex: 0 }
            ]
        }

        function test_aDragPastTheEdgeShiftsAColumn(data) {
            page.user.fileList(makePresets("user", numbered("U", data.count)))
            page.user.editIndex = 3
            const grid = gridOf(page.user)
            const shift = findChild(page.user, "pageShift")
            mouseWheel(gridOf(page.user), 200, 60, 0, 120 * data.notches)
            tryCompare(grid, "contentX", 118 * data.notches)
            const index = data.toRight ? 2 * data.notches + 2 : 2 * data.notches + 6
            const start = centreOf(page.user, index)
            const edge = grid.mapToItem(root, data.toRight ? grid.width + 40 : -100, 30)
            holdInSortMode(page.user, index)
            dragTo(start, edge.x, edge.y)
            if (data.shifted < 0) {
                verify(!shift.running)
                compare(grid.contentX, 118 * data.notches)
            } else {
                tryCompare(grid, "contentX", data.shifted, 5000)
            }
            mouseRelease(root, edge.x, edge.y)
            tryVerify(() => !shift.running, 5000)
            compare(keys(page.user).indexOf("U" + index), data.dropIndex, "dropped at the edge of the content")
        }
    }
}
