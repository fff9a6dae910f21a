import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view/common/style"
import "qrc:/view/detail/binauralizer"

// The 3D chat-space editor on the display over a simulated QK10: points
// clicked and the scene turned through the window, the position list, the
// reverb controls, and what the mixer received.
Item {
    id: page
    width: 960
    height: 540

    Component { id: bridgeComponent; ParameterModelBridge {} }
    Component { id: collab; Model0100Style {} }
    Component {
        id: editorComponent
        BinauralSettingView {
            title: "3D CHAT SPACE"
            source: Style.current.chatSpaceBack
            presetType: true
            editEnable: false
            popupType: false
            channelNo: 0
        }
    }

    TestCase {
        id: test
        name: "BinauralSettingView"
        when: windowShown

        readonly property int position: VXParamID.PARAM_BINAURAL_V_POSITION
        readonly property int reverbOn: VXParamID.PARAM_BINAURAL_V_REV_ONF
        readonly property int reverbType: VXParamID.PARAM_BINAURAL_V_REV_TYPE
        property var bridge
        property var editor
        property var loadedStyle

        function initTestCase() {
            bridge = bridgeComponent.createObject(test)
            verify(QKTestRig.plug("QK10"))
            verify(QKTestRig.waitUntilReady())
            loadedStyle = Style.current
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
            bridge.destroy()
        }

        function init() {
            editor = createTemporaryObject(editorComponent, page)
            editor.initScene()
            editor.open()
            tryCompare(editor, "opened", true, 5000)
            waitForRendering(page)
        }

        function cleanup() {
            Style.current = loadedStyle
            mouseMove(page, 950, 530)
        }

        function part(name) {
            return findChild(editor.contentItem, name)
        }

        function scene() {
            return part("binauralizer")
        }

        function point(name) {
            return findChild(scene().scene, name)
        }

        function mouse() {
            return findChild(scene(), "mouse")
        }

        // Where the point is drawn, in the coordinates of the scene's mouse
        // area (which covers the 3D view).
        function onScreen(name) {
            const at = scene().view.mapFrom3DScene(point(name).scenePosition)
            return Qt.point(at.x, at.y)
        }

        // The mixer's knob turned, and the editor showing it.
        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) === value)
                return
            verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
        }

        function sets(id) {
            return QKTestRig.received().filter(request => request.kind === QKTestRig.SetParameter
                                                          && request.id === id)
                                       .map(request => request.value)
        }

        function shownPosition() {
            return findChild(part("positionList"), "shownName").text
        }

        function test_clickingAPointWritesItsLocation_data() {
            return [
                { tag: "top", point: "top", location: QKBinauralizer3D.Location.Top, entry: "Top" },
                { tag: "back mid right", point: "bmr", location: 10, entry: "Back Mid Right" },
                { tag: "front high left", point: "fhl", location: 3, entry: "Front High Left" },
            ]
        }

        function test_clickingAPointWritesItsLocation(data) {
            setOnMixer(position, data.location === 0 ? 2 : 0)
            tryCompare(scene(), "selectedLocation", data.location === 0 ? 2 : 0, 5000)
            const at = onScreen(data.point)
            mouseMove(mouse(), at.x, at.y)
            tryCompare(mouse(), "cursorShape", Qt.ArrowCursor, 5000, "over a point")
            mouseClick(mouse(), at.x, at.y)
            compare(scene().selectedLocation, data.location)
            verify(point(data.point).highlighted)
            tryVerify(() => QKTestRig.parameter(position, 0) === data.location, 5000)
            compare(shownPosition(), data.entry)
            verify(editor.localDirty)
            if (data.point === "top") {
                waitForRendering(page)
                verify(QKTestRig.saveScreenshot(page, "binaural-top-selected") !== "")
            }
        }

        function test_aPressOnAPointReleasedElsewhereSelectsNothing() {
            setOnMixer(position, 0)
            tryCompare(scene(), "selectedLocation", 0, 5000)
            const angle = scene().sceneAngle
            const at = onScreen("top")
            mousePress(mouse(), at.x, at.y)
            compare(mouse().cursorShape, Qt.ArrowCursor, "no turning from a point")
            mouseMove(mouse(), at.x + 60, at.y + 100, -1, Qt.LeftButton)
            mouseRelease(mouse(), at.x + 60, at.y + 100)
            compare(scene().sceneAngle, angle)
            compare(scene().selectedLocation, 0)
            tryCompare(mouse(), "cursorShape", Qt.OpenHandCursor, 5000)
            compare(sets(position).filter(value => value === 16).length, 0)
        }

        // A location without a point falls back to the first entry, and
        // the mixer is told what is shown, also when the list already
        // showed that entry.
        function test_aLocationWithoutAPointWritesTheFirstEntryBack_data() {
            return [
                { tag: "back mid center (8) over front high left", before: 3, reported: 8 },
                { tag: "side mid left (4) over back high right", before: 11, reported: 4 },
                { tag: "side high right (13) over front mid center", before: 0, reported: 13 },
            ]
        }

        function test_aLocationWithoutAPointWritesTheFirstEntryBack(data) {
            setOnMixer(position, data.before)
            tryCompare(scene(), "selectedLocation", data.before, 5000)
            const written = sets(position).length
            verify(QKTestRig.turnKnob(position, 0, data.reported))
            tryVerify(() => sets(position).length > written, 5000)
            compare(sets(position).slice(written), [0])
            tryVerify(() => QKTestRig.parameter(position, 0) === 0, 5000)
            compare(part("positionList").currentIndex, 0)
            compare(shownPosition(), "Front Mid Center")
            compare(scene().selectedLocation, 0)
            verify(point("fmc").highlighted)
        }

        function test_choosingAnEntryWritesThePosition() {
            setOnMixer(position, 0)
            tryCompare(scene(), "selectedLocation", 0, 5000)
            const list = part("positionList")
            mouseClick(list, 60, 15)
            tryCompare(list.popup, "opened", true, 5000)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "binaural-position-list") !== "")
            const entry = 7
            const listView = list.popup.contentItem
            mouseClick(listView, 40, entry * list.boxHeight + list.boxHeight / 2)
            tryCompare(list.popup, "visible", false, 5000)
            compare(list.currentIndex, entry)
            compare(shownPosition(), "Back High Right")
            compare(scene().selectedLocation, 11)
            tryVerify(() => QKTestRig.parameter(position, 0) === 11, 5000)
            verify(editor.localDirty)
        }

        // The lists show the mixer's values from the start.
        function test_aNewEditorShowsTheMixersValues_data() {
            return [
                { tag: "back mid left, live venue", location: 6, type: 1, entry: "Back Mid Left", typeName: "Live Venue" },
                { tag: "top, room play", location: 16, type: 2, entry: "Top", typeName: "Room Play" },
            ]
        }

        function test_aNewEditorShowsTheMixersValues(data) {
            setOnMixer(position, data.location)
            setOnMixer(reverbType, data.type)
            tryCompare(scene(), "selectedLocation", data.location, 5000)
            tryCompare(part("reverbTypeList"), "currentIndex", data.type, 5000)
            const fresh = createTemporaryObject(editorComponent, page)
            const list = findChild(fresh.contentItem, "positionList")
            compare(findChild(list, "shownName").text, data.entry)
            compare(findChild(fresh.contentItem, "binauralizer").selectedLocation, data.location)
            compare(findChild(findChild(fresh.contentItem, "reverbTypeList"), "shownName").text, data.typeName)
        }

        function test_theMixersPositionSelectsItsPoint_data() {
            return [
                { tag: "front high center", location: 1, point: "fhc", entry: "Front High Center" },
                { tag: "back high left", location: 7, point: "bhl", entry: "Back High Left" },
                { tag: "front high right", location: 15, point: "fhr", entry: "Front High Right" },
            ]
        }

        function test_theMixersPositionSelectsItsPoint(data) {
            setOnMixer(position, data.location)
            tryCompare(scene(), "selectedLocation", data.location, 5000)
            compare(shownPosition(), data.entry)
            verify(point(data.point).highlighted)
            compare(editor.localDirty, false, "nothing to write back")
        }

        function test_draggingTurnsTheScene_data() {
            return [
                { tag: "100 px to the right", from: 30, dx: 100, angle: 40 },
                { tag: "100 px to the left", from: 30, dx: -100, angle: 20 },
                { tag: "past 360", from: 355, dx: 100, angle: 5 },
                { tag: "below 0", from: 5, dx: -100, angle: 355 },
            ]
        }

        function test_draggingTurnsTheScene(data) {
            const view = scene()
            view.sceneAngle = data.from
            const selected = view.selectedLocation
            // The corner of the view shows no point.
            const x = 150
            const y = 360
            mouseMove(mouse(), x, y)
            tryCompare(mouse(), "cursorShape", Qt.OpenHandCursor, 5000)
            mousePress(mouse(), x, y)
            compare(mouse().cursorShape, Qt.ClosedHandCursor)
            for (let step = 1; step <= 4; ++step)
                mouseMove(mouse(), x + data.dx * step / 4, y, -1, Qt.LeftButton)
            mouseRelease(mouse(), x + data.dx, y)
            fuzzyCompare(view.sceneAngle, data.angle, 1e-9)
            compare(mouse().cursorShape, Qt.OpenHandCursor)
            compare(view.selectedLocation, selected, "a turn selects nothing")
        }

        function test_theSceneStartsAtItsStartAngleOnce() {
            const view = scene()
            compare(view.sceneAngle, 60, "the first open turns to the start angle")
            verify(editor.initializedBinaural)
            view.sceneAngle = 100
            editor.initScene()
            compare(view.sceneAngle, 100, "later opens keep the turn")
        }

        function test_aNewPresetResetsPositionAndReverb() {
            setOnMixer(position, 11)
            setOnMixer(reverbOn, 1)
            setOnMixer(reverbType, 2)
            tryCompare(scene(), "selectedLocation", 11, 5000)
            tryCompare(part("reverbTypeList"), "currentIndex", 2, 5000)
            tryCompare(part("reverbSwitch"), "checked", true, 5000)
            scene().sceneAngle = 100
            editor.resetAllParameter()
            tryVerify(() => QKTestRig.parameter(position, 0) === 0, 5000)
            tryVerify(() => QKTestRig.parameter(reverbOn, 0) === 0, 5000)
            tryVerify(() => QKTestRig.parameter(reverbType, 0) === 0, 5000)
            compare(shownPosition(), "Front Mid Center")
            compare(scene().selectedLocation, 0)
            tryCompare(part("reverbSwitch"), "checked", false, 5000)
            compare(part("reverbTypeList").currentIndex, 0)
            compare(part("reverbTypeList").enabled, false)
            compare(scene().sceneAngle, 60)
            verify(editor.initializedBinaural)
            editor.close()
            tryCompare(editor, "visible", false, 5000)
            scene().sceneAngle = 100
            editor.initializedBinaural = false
            editor.initScene()
            compare(scene().sceneAngle, 60, "the next open after a new preset shows the start angle")
        }

        function test_thePulseRunsOnlyOnTheHighlightedPoint() {
            setOnMixer(position, 0)
            tryCompare(scene(), "selectedLocation", 0, 5000)
            const names = ["fmc", "fhc", "fml", "fhl", "bml", "bhl", "bmr", "bhr", "fmr", "fhr", "top"]
            for (const name of names) {
                compare(point(name).pulsing, name === "fmc", name)
                compare(findChild(point(name), "light").visible, name === "fmc", name)
            }
            tryVerify(() => point("fmc").brightness > 0.9, 3000, "brightens")
            tryVerify(() => point("fmc").brightness < 0.1, 3000, "and dims again")
            tryVerify(() => point("fmc").brightness > 0.9, 3000, "endlessly")
            setOnMixer(position, 16)
            tryCompare(scene(), "selectedLocation", 16, 5000)
            compare(point("fmc").pulsing, false)
            compare(point("fmc").highlighted, false)
            verify(point("top").pulsing)
            const left = point("fmc").brightness
            tryVerify(() => point("top").brightness > 0.9, 3000)
            compare(point("fmc").brightness, left, "the old point stays still")
        }

        function test_theReverbControls() {
            setOnMixer(reverbOn, 0)
            setOnMixer(reverbType, 0)
            const reverbSwitch = part("reverbSwitch")
            const typeList = part("reverbTypeList")
            tryCompare(reverbSwitch, "checked", false, 5000)
            compare(typeList.enabled, false)
            mouseClick(reverbSwitch, 27, 15)
            tryVerify(() => QKTestRig.parameter(reverbOn, 0) === 1, 5000)
            verify(typeList.enabled)
            verify(editor.localDirty)
            mouseClick(typeList, 60, 15)
            tryCompare(typeList.popup, "opened", true, 5000)
            mouseClick(typeList.popup.contentItem, 40, 2 * typeList.boxHeight + typeList.boxHeight / 2)
            tryCompare(typeList.popup, "visible", false, 5000)
            tryVerify(() => QKTestRig.parameter(reverbType, 0) === 2, 5000)
            compare(findChild(typeList, "shownName").text, "Room Play")
            setOnMixer(reverbType, 1)
            tryCompare(typeList, "currentIndex", 1, 5000)
            compare(findChild(typeList, "shownName").text, "Live Venue")
        }

        // Only the reverb type's changes from the mixer count as an edit.
        function test_whatTheMixerChangesMarksTheEditor_data() {
            return [
                { tag: "reverb type", id: VXParamID.PARAM_BINAURAL_V_REV_TYPE, from: 0, to: 2, dirty: true },
                { tag: "reverb switch", id: VXParamID.PARAM_BINAURAL_V_REV_ONF, from: 0, to: 1, dirty: false },
                { tag: "position", id: VXParamID.PARAM_BINAURAL_V_POSITION, from: 0, to: 14, dirty: false },
            ]
        }

        function test_whatTheMixerChangesMarksTheEditor(data) {
            setOnMixer(data.id, data.from)
            tryCompare(scene(), "selectedLocation", QKTestRig.parameter(position, 0), 5000)
            tryCompare(part("reverbTypeList"), "currentIndex", QKTestRig.parameter(reverbType, 0), 5000)
            tryCompare(part("reverbSwitch"), "checked", QKTestRig.parameter(reverbOn, 0) === 1, 5000)
            editor.initScene()
            compare(editor.localDirty, false)
            setOnMixer(data.id, data.to)
            tryCompare(scene(), "selectedLocation", QKTestRig.parameter(position, 0), 5000)
            tryCompare(part("reverbTypeList"), "currentIndex", QKTestRig.parameter(reverbType, 0), 5000)
            tryCompare(part("reverbSwitch"), "checked", QKTestRig.parameter(reverbOn, 0) === 1, 5000)
            compare(editor.localDirty, data.dirty)
        }

        function test_aLocationWithoutAPointLeavesTheSelection_data() {
            return [
                { tag: "back mid center", location: 8 },
                { tag: "below the first", location: -1 },
                { tag: "past top", location: 17 },
                { tag: "not a number", location: "top" },
                { tag: "not a whole number", location: 2.5 },
            ]
        }

        function test_aLocationWithoutAPointLeavesTheSelection(data) {
            scene().setSelected(QKBinauralizer3D.Location.Back_Mid_Right)
            scene().setSelected(data.location)
            compare(scene().selectedLocation, QKBinauralizer3D.Location.Back_Mid_Right)
            verify(point("bmr").highlighted)
        }

        function test_aReverbTypeWithoutAnEntryShowsNone() {
            setOnMixer(reverbType, 4)
            tryCompare(part("reverbTypeList"), "currentIndex", -1, 5000)
            compare(findChild(part("reverbTypeList"), "shownName").text, "")
        }

        function test_screenshots_data() {
            return [{ tag: "standard" }, { tag: "collaboration", style: collab }]
        }

        function pixelOfPoint(shot, name) {
            const at = mouse().mapToItem(page, onScreen(name).x, onScreen(name).y)
            return shot.pixel(Math.round(at.x), Math.round(at.y))
        }

        function lightness(colour) {
            return colour.r + colour.g + colour.b
        }

        function test_screenshots(data) {
            if (data.style)
                Style.current = createTemporaryObject(data.style, page)
            setOnMixer(position, 3)
            setOnMixer(reverbOn, 1)
            setOnMixer(reverbType, 1)
            tryCompare(scene(), "selectedLocation", 3, 5000)
            compare(findChild(scene(), "backDisc").visible, !data.style)
            compare(findChild(scene(), "backImage").visible, !!data.style)
            compare(scene().view.y, data.style ? -30 : -10)
            tryCompare(findChild(part("reverbTypeList"), "shownName"), "text", "Live Venue", 5000)
            waitForRendering(page)
            // Grabbed while the highlight is near its brightest.
            let shot = null
            const bright = () => point("fhl").brightness > 0.8
            tryVerify(() => bright() && (shot = grabImage(page)) !== null && bright(), 5000)
            verify(QKTestRig.saveScreenshot(page, "binaural-" + data.tag) !== "")
            verify(lightness(pixelOfPoint(shot, "fhl")) > lightness(pixelOfPoint(shot, "bhl")) + 0.3,
                   "the highlighted point outshines the others")
            // An empty spot of the background, inside the disc.
            const empty = scene().mapToItem(page, 130, 60)
            const back = shot.pixel(empty.x, empty.y)
            if (data.style)
                verify(back.r >= back.b, "the collaboration artwork, not the blue disc: " + back)
            else
                verify(back.b > back.r + 0.04 && back.b < 0.3, "the disc's dark blue gradient: " + back)
        }
    }
}
