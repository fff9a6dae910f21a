import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view"
import "qrc:/view/common/style"

// The EQ editors on the display over a simulated mixer: the curves against
// the calculator, the band handles dragged and wheeled with the mouse, the
// reset and the termination message clicked, each judged by what the mixer
// holds afterwards.
Item {
    id: page
    width: 960
    height: 540

    ParameterModelBridge { id: bridge }

    Component {
        id: micComponent
        MicEqSettingView { source: "qrc:/images/back.svg"; title: "MIC EQ" }
    }
    Component {
        id: monitorComponent
        HpMonitorEqSettingView { source: "qrc:/images/back.svg"; title: "HEADPHONE MONITOR EQ" }
    }
    Component {
        id: gameComponent
        PresetEqSettingView { source: "qrc:/images/back.svg"; title: "GAME EQ" }
    }

    Component { id: collaborationStyle; Model0100Style {} }

    // What the editor's curves must match: fed with the values the mixer
    // holds, as the editor is.
    VXEQGraphCalc {
        id: reference
        freqMin: 20
        freqMax: 20000
        gainMin: -20
        gainMax: 20
        canvasWidth: 699
        canvasHeight: 96
    }

    TestCase {
        id: test
        name: "EQGraph"
        when: windowShown

        readonly property real zeroDBY: 48
        // What a test changed, for cleanup to put back.
        property var loadedStyle: null
        property bool unplugged: false

        function initTestCase() {
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
        }

        function init() {
            for (let band = VXEQGraphCalc.Band1; band <= VXEQGraphCalc.Band10; ++band)
                reference.setBandOnOff(band, false)
        }

        function cleanup() {
            if (unplugged) {
                verify(QKTestRig.plug("QK20"))
                verify(QKTestRig.waitUntilReady())
                unplugged = false
            }
            mouseMove(page, 950, 530)
            if (loadedStyle !== null) {
                Style.current = loadedStyle
                loadedStyle = null
            }
        }

        function part(editor, name) {
            return findChild(editor.contentItem, name)
        }

        // Turns the mixer's own knob and waits until the editor's accessor
        // shows the value.
        function turn(accessor, value) {
            verify(QKTestRig.turnKnob(accessor.paramID, 0, value))
            tryVerify(() => accessor.value() === value, 5000, "accessor " + accessor.paramID)
        }

        // The editor as a host opens it, with the bands' on/off, shape and
        // raw Q, F and G set on the mixer first.
        function opened(component, settings) {
            const editor = createTemporaryObject(component, page)
            for (const band in settings || {}) {
                for (const key in settings[band])
                    turn(editor["param" + band + key], settings[band][key])
            }
            editor.initialize()
            editor.open()
            tryCompare(editor, "opened", true, 5000)
            return editor
        }

        function allOff(bands) {
            return only(bands, {})
        }

        // The settings with every other band off, so that no other handle
        // lies over the ones a test works.
        function only(bands, settings) {
            const all = {}
            for (let band = 1; band <= bands; ++band)
                all[band] = settings[band] || { Onf: 0 }
            return all
        }

        function mixerValue(accessor) {
            return QKTestRig.parameter(accessor.paramID, 0)
        }

        function waitForMixer(accessor, value) {
            tryVerify(() => mixerValue(accessor) === value, 5000,
                      "mixer holds " + mixerValue(accessor) + " for " + accessor.paramID + ", not " + value)
        }

        // The reference band as the editor's accessors give it.
        function feed(editor, band, type) {
            const id = band - 1
            reference.setBandOnOff(id, editor["param" + band + "Onf"].value(VXParameterAccessor.BOOL))
            reference.setBandFilterType(id, type)
            reference.setBandFilterParam(id, VXEQGraphCalc.Q, editor["param" + band + "Q"].realValue())
            reference.setBandFilterParam(id, VXEQGraphCalc.F, editor["param" + band + "F"].realValue())
            reference.setBandFilterParam(id, VXEQGraphCalc.G, editor["param" + band + "G"].realValue())
        }

        function samePoints(actual, expected) {
            if (actual.length !== expected.length || actual.length === 0)
                return false
            return actual.every((p, i) => Math.abs(p.x - expected[i].x) < 1e-9 && Math.abs(p.y - expected[i].y) < 1e-9)
        }

        function waitForCurve(curve, expected, what) {
            tryVerify(() => samePoints(curve.points, expected), 5000, what)
        }

        function centreInPage(handle) {
            return handle.mapToItem(page, handle.width / 2, handle.height / 2)
        }

        function test_withNoBandSelectedTheSingleCurveIsEmptyAndAllBandsOffAreFlat_data() {
            return [
                { tag: "four bands", component: micComponent, bands: 4 },
                { tag: "ten bands", component: gameComponent, bands: 10 },
            ]
        }

        function test_withNoBandSelectedTheSingleCurveIsEmptyAndAllBandsOffAreFlat(data) {
            const editor = opened(data.component, allOff(data.bands))
            compare(editor.currentBandIndex, -1)
            const main = part(editor, "mainCurve")
            tryVerify(() => main.points.length === 700, 5000)
            verify(main.points.every(p => p.y === zeroDBY), "flat at 0 dB")
            compare(main.points[0].x, 0)
            compare(part(editor, "singleCurve").points.length, 0)
            for (let band = 1; band <= 10; ++band)
                compare(part(editor, "handle" + band).visible, false, "handle " + band)
        }

        function test_theCurvesAreTheCalculators_data() {
            return [
                { tag: "one bell band", component: micComponent,
                  settings: { 1: { Onf: 0 }, 2: { Onf: 1, Shape: 0, Q: 12, F: 1000, G: 240 }, 3: { Onf: 0 },
                              4: { Onf: 0 } },
                  types: { 2: VXEQGraphCalc.PEQ } },
                { tag: "four bands, both shelves", component: micComponent,
                  settings: { 1: { Onf: 1, Shape: 1, Q: 20, F: 100, G: 300 },
                              2: { Onf: 1, Shape: 0, Q: 40, F: 500, G: 60 },
                              3: { Onf: 0, Shape: 0, Q: 12, F: 2500, G: 360 },
                              4: { Onf: 1, Shape: 1, Q: 12, F: 8000, G: 100 } },
                  types: { 1: VXEQGraphCalc.LowShelf, 2: VXEQGraphCalc.PEQ, 3: VXEQGraphCalc.PEQ,
                           4: VXEQGraphCalc.HighShelf } },
                { tag: "monitor, band 3 as a band pass", component: monitorComponent,
                  settings: { 1: { Onf: 0 }, 2: { Onf: 0 }, 3: { Onf: 1, Shape: 1, Q: 30, F: 3000, G: 280 },
                              4: { Onf: 0 } },
                  types: { 3: VXEQGraphCalc.BandPass } },
                { tag: "ten bands", component: gameComponent,
                  settings: { 1: { Onf: 1, Q: 42, F: 60, G: 260 }, 2: { Onf: 0 }, 3: { Onf: 0 },
                              4: { Onf: 1, Q: 20, F: 250, G: 100 }, 5: { Onf: 0 }, 6: { Onf: 1, Q: 50, F: 1000, G: 300 },
                              7: { Onf: 0 }, 8: { Onf: 0 }, 9: { Onf: 0 }, 10: { Onf: 1, Q: 42, F: 12000, G: 90 } },
                  types: { 1: VXEQGraphCalc.LowShelf, 4: VXEQGraphCalc.PEQ, 6: VXEQGraphCalc.PEQ,
                           10: VXEQGraphCalc.HighShelf } },
            ]
        }

        function test_theCurvesAreTheCalculators(data) {
            const editor = opened(data.component, data.settings)
            for (const band in data.types)
                feed(editor, Number(band), data.types[band])
            const main = part(editor, "mainCurve")
            waitForCurve(main, reference.generateGraphPath(VXEQGraphCalc.BandAll), "the all-band curve")
            verify(main.points.some(p => Math.abs(p.y - zeroDBY) > 1), "the bands shape the curve")

            // Each band's own curve, shown while its handle is under the mouse.
            const single = part(editor, "singleCurve")
            for (const band in data.types) {
                const handle = part(editor, "handle" + band)
                if (!handle.visible)
                    continue
                mouseMove(handle, handle.width / 2, handle.height / 2)
                waitForCurve(single, reference.generateGraphPath(Number(band) - 1), "band " + band)
            }
        }

        // The filter type each band is drawn with, told apart through the
        // band's own curve.
        function test_theFilterTypeOfEachBand_data() {
            const bell = { Q: 12, F: 1000, G: 300 }
            return [
                { tag: "four bands: band 1 shelf", component: micComponent, band: 1, shape: 1,
                  values: { Q: 12, F: 200, G: 300 }, type: VXEQGraphCalc.LowShelf },
                { tag: "four bands: band 1 bell", component: micComponent, band: 1, shape: 0,
                  values: { Q: 12, F: 200, G: 300 }, type: VXEQGraphCalc.PEQ },
                { tag: "four bands: band 2 shape 1 is a band pass", component: micComponent, band: 2, shape: 1,
                  values: bell, type: VXEQGraphCalc.BandPass },
                { tag: "four bands: band 3 shape 0 is a bell", component: monitorComponent, band: 3, shape: 0,
                  values: bell, type: VXEQGraphCalc.PEQ },
                { tag: "four bands: band 4 shelf", component: monitorComponent, band: 4, shape: 1,
                  values: { Q: 12, F: 5000, G: 300 }, type: VXEQGraphCalc.HighShelf },
                { tag: "four bands: band 4 bell", component: micComponent, band: 4, shape: 0,
                  values: { Q: 12, F: 5000, G: 300 }, type: VXEQGraphCalc.PEQ },
                { tag: "ten bands: band 1 is always a low shelf", component: gameComponent, band: 1,
                  values: { Q: 12, F: 200, G: 300 }, type: VXEQGraphCalc.LowShelf },
                { tag: "ten bands: band 2 without a shape is a bell", component: gameComponent, band: 2,
                  values: bell, type: VXEQGraphCalc.PEQ },
                { tag: "ten bands: band 4 is always a bell", component: gameComponent, band: 4,
                  values: bell, type: VXEQGraphCalc.PEQ },
                { tag: "ten bands: band 7 without a shape is a bell", component: gameComponent, band: 7,
                  values: bell, type: VXEQGraphCalc.PEQ },
                { tag: "ten bands: band 10 is always a high shelf", component: gameComponent, band: 10,
                  values: { Q: 12, F: 5000, G: 300 }, type: VXEQGraphCalc.HighShelf },
            ]
        }

        function test_theFilterTypeOfEachBand(data) {
            const settings = {}
            settings[data.band] = Object.assign({ Onf: 1 }, data.values)
            if (data.shape !== undefined)
                settings[data.band].Shape = data.shape
            const editor = opened(data.component, only(data.component === gameComponent ? 10 : 4, settings))
            feed(editor, data.band, data.type)
            const handle = part(editor, "handle" + data.band)
            verify(handle.visible)
            mouseMove(handle, handle.width / 2, handle.height / 2)
            const expected = reference.generateGraphPath(data.band - 1)
            waitForCurve(part(editor, "singleCurve"), expected, "drawn as filter type " + data.type)
            // Another type would not have drawn the same curve.
            reference.setBandFilterType(data.band - 1,
                                        data.type === VXEQGraphCalc.PEQ ? VXEQGraphCalc.BandPass : VXEQGraphCalc.PEQ)
            verify(!samePoints(reference.generateGraphPath(data.band - 1), expected))
        }

        function test_theEqSwitchColoursTheCurve_data() {
            return [
                { tag: "EQ on", on: 1 },
                { tag: "EQ off", on: 0 },
            ]
        }

        function test_theEqSwitchColoursTheCurve(data) {
            const editor = opened(micComponent, only(4, { 2: { Onf: 1, Shape: 0, Q: 12, F: 700, G: 300 } }))
            turn(editor.eqOn, 1 - data.on)
            turn(editor.eqOn, data.on)
            feed(editor, 2, VXEQGraphCalc.PEQ)
            const main = part(editor, "mainCurve")
            waitForCurve(main, reference.generateGraphPath(VXEQGraphCalc.BandAll), "the peak")
            waitForRendering(page)
            // On the curve, clear of the grid.
            const x = 340
            const pixel = QKTestRig.serverPixel(main, x, Math.floor(main.points[x].y))
            if (data.on) {
                compare(pixel, Style.current.handleOnColor)
            } else {
                // "#a0d8ffb0", a translucent pale green, over the background.
                verify(pixel.r > 0.5 && pixel.g > pixel.r && pixel.g > pixel.b, pixel)
            }
        }

        function test_theFourBandEditorLeavesBandsFiveToTenOut() {
            const editor = opened(micComponent, { 1: { Onf: 1 }, 2: { Onf: 1 }, 3: { Onf: 1 }, 4: { Onf: 1 } })
            for (let band = 5; band <= 10; ++band) {
                compare(editor["param" + band + "Onf"].isActive(), false)
                compare(part(editor, "handle" + band).visible, false, "handle " + band)
                compare(part(editor, "strip" + band), null, "no strip " + band)
                verify(editor.calc.generateGraphPath(band - 1).every(p => p.y === zeroDBY), "band " + band + " adds nothing")
            }
            for (let band = 1; band <= 4; ++band) {
                compare(part(editor, "handle" + band).visible, true, "handle " + band)
                feed(editor, band, [VXEQGraphCalc.LowShelf, VXEQGraphCalc.PEQ, VXEQGraphCalc.PEQ,
                                    VXEQGraphCalc.HighShelf][band - 1])
            }
            // The mixer's shapes decide bands 1 and 4.
            for (const band of [1, 4]) {
                if (editor["param" + band + "Shape"].value() === 0)
                    reference.setBandFilterType(band - 1, VXEQGraphCalc.PEQ)
            }
            for (const band of [2, 3])
                reference.setBandFilterType(band - 1, editor["param" + band + "Shape"].value())
            waitForCurve(part(editor, "mainCurve"), reference.generateGraphPath(VXEQGraphCalc.BandAll), "four bands only")
        }

        function test_draggingBand2ToTheTopLeftWritesItsLimits() {
            const editor = opened(micComponent, only(4, { 2: { Onf: 1, Shape: 0, Q: 12, F: 1000, G: 180 } }))
            const handle = part(editor, "handle2")
            verify(handle.visible)
            const start = centreInPage(handle)
            mousePress(page, start.x, start.y)
            compare(handle.scale, 1.3, "a dragged handle grows")
            for (let step = 1; step <= 10; ++step)
                mouseMove(page, start.x - step * 60, start.y - step * 15)
            mouseRelease(page, start.x - 600, start.y - 150)
            waitForMixer(editor.param2F, editor.param2F.minimum())
            waitForMixer(editor.param2G, editor.param2G.maximuim())
            compare(editor.param2F.minimum(), 20)
            compare(editor.param2G.maximuim(), 360)
            compare(editor.currentBandIndex, 1)
            verify(handle.checked)
            // The handle stands where its values put it.
            const radius = handle.width / 2
            tryCompare(handle, "x", editor.calc.canvasXFromFreq(20) - radius, 5000)
            compare(handle.y, editor.calc.canvasYFromGain(18) - radius)
            compare(handle.scale, 1.0, "released away from the handle")
            mouseMove(handle, radius + 3, radius + 3)
            compare(handle.scale, 1.1, "under the mouse")
            waitForCurve(part(editor, "singleCurve"), editor.calc.generateGraphPath(VXEQGraphCalc.Band2), "its own curve")
        }

        function test_altDrag_data() {
            return [
                { tag: "a bell band changes Q by the vertical movement", band: 2, shape: 0, dx: 4, dy: 10, q: 22,
                  moves: false },
                { tag: "a bell band changes Q against the horizontal movement", band: 3, shape: 0, dx: 8, dy: -3,
                  q: 4, moves: false },
                { tag: "a shelf band moves as a plain drag", band: 1, shape: 1, dx: 40, dy: 10, q: 12, moves: true },
                { tag: "a high shelf band moves as a plain drag", band: 4, shape: 1, dx: -40, dy: -10, q: 12,
                  moves: true },
                { tag: "ten bands: the fixed low shelf moves as a plain drag", band: 1, ten: true, dx: 40, dy: 10,
                  q: 12, moves: true },
                { tag: "ten bands: a bell band changes Q", band: 5, ten: true, dx: 0, dy: 6, q: 18, moves: false },
            ]
        }

        function test_altDrag(data) {
            const settings = {}
            settings[data.band] = { Onf: 1, Q: 12, F: data.band === 1 ? 200 : 5000, G: 180 }
            if (!data.ten)
                settings[data.band].Shape = data.shape
            const editor = opened(data.ten ? gameComponent : micComponent, only(data.ten ? 10 : 4, settings))
            const f = editor["param" + data.band + "F"]
            const g = editor["param" + data.band + "G"]
            const q = editor["param" + data.band + "Q"]
            const handle = part(editor, "handle" + data.band)
            const start = centreInPage(handle)
            mousePress(page, start.x, start.y, Qt.LeftButton, Qt.AltModifier)
            mouseMove(page, start.x + data.dx / 2, start.y + data.dy / 2)
            mouseMove(page, start.x + data.dx, start.y + data.dy)
            mouseRelease(page, start.x + data.dx, start.y + data.dy)
            if (data.moves) {
                tryVerify(() => mixerValue(f) !== settings[data.band].F, 5000, "the frequency follows")
                tryVerify(() => mixerValue(g) !== 180, 5000, "the gain follows")
            } else {
                waitForMixer(q, data.q)
                compare(f.value(), settings[data.band].F)
                compare(g.value(), 180)
                compare(centreInPage(handle), start, "the handle stays")
            }
            compare(q.value(), data.q)
        }

        function test_theWheelStepsTheGainOfTheCheckedHandle_data() {
            return [
                { tag: "one notch up", deltas: [120], steps: 1 },
                { tag: "two half notches up", deltas: [60, 60], steps: 1 },
                { tag: "one half notch up", deltas: [60], steps: 0 },
                { tag: "two notches down", deltas: [-120, -120], steps: -2 },
                { tag: "a reversal discards what gathered", deltas: [60, -60, 60, 60], steps: 0 },
            ]
        }

        function test_theWheelStepsTheGainOfTheCheckedHandle(data) {
            const editor = opened(micComponent, only(4, { 3: { Onf: 1, Shape: 0, Q: 12, F: 2500, G: 200 } }))
            const handle = part(editor, "handle3")
            const centre = handle.width / 2
            mouseWheel(handle, centre, centre, 0, 120)
            verify(handle.checked, "the first turn checks the handle")
            compare(editor.currentBandIndex, 2)
            compare(editor.param3G.value(), 200, "and leaves the gain")
            for (const delta of data.deltas)
                mouseWheel(handle, centre, centre, 0, delta)
            waitForMixer(editor.param3G, 200 + data.steps)
            compare(editor.param3G.value(), 200 + data.steps)
        }

        function test_resetSetsEveryBandToItsDefaults_data() {
            return [
                { tag: "four bands", component: micComponent, bands: 4 },
                { tag: "ten bands", component: gameComponent, bands: 10 },
            ]
        }

        function test_resetSetsEveryBandToItsDefaults(data) {
            const settings = {}
            for (let band = 1; band <= data.bands; ++band)
                settings[band] = { Onf: 0, Q: 30, F: 700, G: 90 }
            if (data.bands === 4)
                settings[1].Shape = settings[2].Shape = settings[3].Shape = settings[4].Shape = 1
            const editor = opened(data.component, settings)
            const button = part(editor, "resetButton")
            compare(button.text, "RESET")
            mouseClick(button)
            const question = findChild(button, "resetConfirmation")
            tryCompare(question, "opened", true, 5000)
            verify(button.confirmationOpened)
            compare(findChild(question.contentItem, "upperLabel").text, "Sets all EQ parameters to their default values.")
            compare(findChild(question.contentItem, "lowerLabel").text, "You cannot undo this operation.")
            compare(question.specified, 3)
            if (data.bands === 4) {
                waitForRendering(page)
                verify(QKTestRig.saveScreenshot(page, "eq-graph-reset-question") !== "")
            }

            // Its CANCEL leaves the EQ as it is.
            mouseClick(question.buttonAt(1))
            tryCompare(question, "visible", false, 5000)
            verify(!button.confirmationOpened)
            compare(editor.param1G.value(), 90)

            mouseClick(button)
            tryCompare(question, "opened", true, 5000)
            mouseClick(question.buttonAt(2))
            tryCompare(question, "visible", false, 5000)
            const on = editor.param1Onf.initial()
            for (let band = 1; band <= data.bands; ++band) {
                for (const key of ["Q", "F", "G"]) {
                    const accessor = editor["param" + band + key]
                    waitForMixer(accessor, accessor.initial())
                }
                waitForMixer(editor["param" + band + "Onf"], on)
                if (data.bands === 4)
                    waitForMixer(editor["param" + band + "Shape"], editor["param" + band + "Shape"].initial())
            }
            verify(editor.localDirty)
        }

        function test_theTerminationMessage() {
            const editor = opened(micComponent)
            const message = part(editor, "terminationMessage")
            editor.messageId = editor.messageId.arg("MIC SETTINGS")
            editor.openTerminationMessage()
            tryCompare(message, "opened", true, 5000)
            compare(findChild(message.contentItem, "upperLabel").text,
                    "MIC SETTINGS was changed while editing the Effect, and the edit was discarded.")
            compare(message.specified, 3)
            compare(message.buttonAt(0).visible, false)
            compare(message.buttonAt(1).visible, false)
            compare(message.buttonAt(2).text, "CLOSE")
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "eq-graph-termination") !== "")
            keyClick(Qt.Key_Escape)
            mouseClick(page, 20, 520)
            compare(message.opened, true, "only CLOSE ends it")
            mouseClick(message.buttonAt(2))
            compare(editor.termination, true)
            tryCompare(editor, "visible", false, 5000)
            tryCompare(message, "visible", false, 5000)

            // A host closes an open message; a closed one stays closed.
            editor.open()
            tryCompare(editor, "opened", true, 5000)
            editor.closeTerminationMessage()
            compare(message.visible, false)
            editor.openTerminationMessage()
            tryCompare(message, "opened", true, 5000)
            editor.closeTerminationMessage()
            tryCompare(message, "visible", false, 5000)
            compare(editor.termination, true, "only the user's CLOSE toggles termination")
            compare(editor.visible, true)
        }

        function test_theLayout_data() {
            return [
                { tag: "four bands", component: micComponent, bands: 4, stripX: 281, spacing: 44, shapes: true },
                { tag: "ten bands", component: gameComponent, bands: 10, stripX: 99, spacing: 8, shapes: false },
            ]
        }

        function test_theLayout(data) {
            const editor = opened(data.component)
            const at = (name, x, y, width, height) => {
                const item = part(editor, name)
                compare(item.mapToItem(page, 0, 0), Qt.point(x, y), name)
                compare(Qt.size(item.width, item.height), Qt.size(width, height), name)
            }
            at("panel", 93, 68, 784, 440)
            at("graphArea", 127, 81, 699, 96)
            at("resetButton", 828, 79, 43, 100)
            for (let band = 1; band <= data.bands; ++band)
                at("strip" + band, data.stripX + (band - 1) * (70 + data.spacing), 208, 70, 292)
            compare(part(editor, "strip" + (data.bands + 1)), null)
            compare(part(editor, "lowShape").visible, data.shapes)
            compare(part(editor, "highShape").visible, data.shapes)
            if (data.shapes) {
                at("lowShape", 155, 242, 92, 53)
                at("highShape", 736, 242, 92, 53)
            }
            compare(part(editor, "handle1").width, 27)
        }

        // Every change while the editor is open, from the device as from the
        // user, marks it dirty and moves the curve and the handle.
        function test_aChangeOnTheMixerMarksTheEditorDirtyAndRedraws() {
            const editor = opened(micComponent, only(4, { 2: { Onf: 1, Shape: 0, Q: 12, F: 1000, G: 180 } }))
            verify(!editor.localDirty)
            feed(editor, 2, VXEQGraphCalc.PEQ)
            const main = part(editor, "mainCurve")
            waitForCurve(main, reference.generateGraphPath(VXEQGraphCalc.BandAll), "flat at first")
            turn(editor.param2G, 300)
            verify(editor.localDirty)
            feed(editor, 2, VXEQGraphCalc.PEQ)
            waitForCurve(main, reference.generateGraphPath(VXEQGraphCalc.BandAll), "raised")
            const handle = part(editor, "handle2")
            compare(handle.y, editor.calc.canvasYFromGain(editor.param2G.realValue()) - handle.width / 2)
        }

        function test_aBandSwitchedOffInItsStripLeavesTheGraph() {
            const editor = opened(micComponent, only(4, { 2: { Onf: 1, Shape: 0, Q: 12, F: 1000, G: 300 },
                                                          3: { Onf: 1, Shape: 0, Q: 12, F: 4000, G: 100 } }))
            const handle = part(editor, "handle2")
            verify(handle.visible)
            mouseClick(findChild(part(editor, "strip2"), "onOffButton"))
            waitForMixer(editor.param2Onf, 0)
            tryCompare(handle, "visible", false, 5000)
            feed(editor, 2, VXEQGraphCalc.PEQ)
            feed(editor, 3, VXEQGraphCalc.PEQ)
            waitForCurve(part(editor, "mainCurve"), reference.generateGraphPath(VXEQGraphCalc.BandAll), "band 3 alone")
            verify(editor.localDirty)

            mouseClick(findChild(part(editor, "strip2"), "onOffButton"))
            waitForMixer(editor.param2Onf, 1)
            tryCompare(handle, "visible", true, 5000)
        }

        function test_editingABandInItsStripSelectsItsHandle() {
            const editor = opened(micComponent, only(4, { 3: { Onf: 1, Shape: 0, Q: 12, F: 2500, G: 180 } }))
            const cell = findChild(part(editor, "strip3"), "frequencyCell")
            mouseMove(cell, 35, 20)
            mouseWheel(cell, 35, 20, 0, 120)
            tryVerify(() => mixerValue(editor.param3F) > 2500, 5000)
            compare(editor.currentBandIndex, 2)
            const handle = part(editor, "handle3")
            verify(handle.checked)
            // While the strip is in use its handle is highlighted.
            verify(handle.highlighted)
            compare(handle.scale, 1.1)
            waitForCurve(part(editor, "singleCurve"), editor.calc.generateGraphPath(VXEQGraphCalc.Band3), "band 3")
            mouseMove(page, 950, 530)
            tryCompare(handle, "highlighted", false, 5000)
            compare(handle.scale, 1.0)
        }

        function test_aPressedShapeButtonHighlightsItsBand_data() {
            return [
                { tag: "low shape, band 1", buttons: "lowShape", band: 1 },
                { tag: "high shape, band 4", buttons: "highShape", band: 4 },
            ]
        }

        function test_aPressedShapeButtonHighlightsItsBand(data) {
            const settings = {}
            settings[data.band] = { Onf: 1, Shape: 1, Q: 12, F: data.band === 1 ? 200 : 5000, G: 240 }
            const editor = opened(micComponent, only(4, settings))
            const handle = part(editor, "handle" + data.band)
            const bell = findChild(part(editor, data.buttons), "bellButton")
            verify(!handle.highlighted)
            mousePress(bell, 20, 15)
            verify(handle.highlighted)
            // Released elsewhere: no click, the shape stays.
            mouseMove(page, 950, 530)
            mouseRelease(page, 950, 530)
            verify(!handle.highlighted)
            compare(editor["param" + data.band + "Shape"].value(), 1)
        }

        function test_theCollaborationStyleShowsItsLogo() {
            loadedStyle = Style.current
            Style.current = collaborationStyle.createObject(page)
            const editor = opened(micComponent, only(4, { 2: { Onf: 1, Shape: 0, Q: 12, F: 1000, G: 300 },
                                                          3: { Onf: 1, Shape: 0, Q: 30, F: 5000, G: 90 } }))
            verify(part(editor, "collaborationBackground").visible)
            verify(!part(editor, "graphBackground").visible)
            compare(part(editor, "collaborationBackground").color, Style.current.eqBackColor)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "eq-graph-collaboration") !== "")
        }

        function test_withoutAMixerTheEditorIsEmptyUntilOneBinds() {
            verify(QKTestRig.unplug())
            unplugged = true
            const editor = opened(micComponent)
            verify(!editor.param2F.isActive())
            const main = part(editor, "mainCurve")
            tryVerify(() => main.points.length === 700, 5000)
            verify(main.points.every(p => p.y === zeroDBY))
            for (let band = 1; band <= 4; ++band)
                compare(part(editor, "handle" + band).visible, false, "handle " + band)

            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
            unplugged = false
            tryVerify(() => editor.param2F.isActive() && editor.param2G.isActive(), 5000)
            // Its values, once there, place the handles and their limits.
            const handle = part(editor, "handle2")
            const radius = handle.width / 2
            tryCompare(handle, "x", editor.calc.canvasXFromFreq(editor.param2F.realValue()) - radius, 5000)
            compare(handle.y, editor.calc.canvasYFromGain(editor.param2G.realValue()) - radius)
            compare(handle.minimumX, editor.calc.canvasXFromFreq(20) - radius)
            compare(handle.maximumY, editor.calc.canvasYFromGain(-18) - radius)
        }

        function test_closingTheEditorClosesItsQuestions() {
            const editor = opened(micComponent)
            const button = part(editor, "resetButton")
            const question = findChild(button, "resetConfirmation")
            mouseClick(button)
            tryCompare(question, "opened", true, 5000)
            editor.openTerminationMessage()
            const message = part(editor, "terminationMessage")
            tryCompare(message, "opened", true, 5000)
            const reset = button.reset
            editor.close()
            tryCompare(question, "visible", false, 5000)
            tryCompare(message, "visible", false, 5000)
            compare(button.reset, reset, "nothing was reset")
            compare(editor.termination, false)
        }

        function test_screenshots_data() {
            return [
                { tag: "four bands", component: micComponent, bands: 4, name: "eq-graph-four-bands" },
                { tag: "ten bands", component: gameComponent, bands: 10, name: "eq-graph-ten-bands" },
            ]
        }

        function test_screenshots(data) {
            const settings = {}
            for (let band = 1; band <= data.bands; ++band) {
                const f = Math.round(30 * Math.pow(600, (band - 1) / (data.bands - 1)))
                settings[band] = { Onf: 1, Q: 20, F: band === 1 ? 100 : f, G: band % 2 === 0 ? 120 : 250 }
            }
            if (data.bands === 4) {
                settings[1].Shape = 1
                settings[4].Shape = 0
            }
            const editor = opened(data.component, settings)
            turn(editor.eqOn, 1)
            const handle = part(editor, "handle2")
            mouseMove(handle, handle.width / 2, handle.height / 2)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, data.name) !== "")
        }
    }
}
