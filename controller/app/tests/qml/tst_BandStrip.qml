import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view"
import "qrc:/view/common/style"

// The EQ band strips and shape buttons on the display over a simulated
// QK10, laid out as the EQ editors place them: the four-band mic EQ with
// its shape buttons and the ten-band game EQ; judged by what the mixer
// received and what it sends back.
Item {
    id: page
    width: 960
    height: 540

    // The band ids run in band order from band 1's.
    readonly property var micIds: ({ onf: VXParamID.PARAM_MIC_EQ_V2_1_ONF, q: VXParamID.PARAM_MIC_EQ_V2_1_Q,
                                     f: VXParamID.PARAM_MIC_EQ_V2_1_F, g: VXParamID.PARAM_MIC_EQ_V2_1_G })
    readonly property var gameIds: ({ onf: VXParamID.PARAM_GAME_EQ_V2_1_ONF, q: VXParamID.PARAM_GAME_EQ_V2_1_Q,
                                      f: VXParamID.PARAM_GAME_EQ_V2_1_F, g: VXParamID.PARAM_GAME_EQ_V2_1_G })

    Rectangle {
        anchors.fill: parent
        color: "#202830"
    }

    Component { id: bridgeComponent; ParameterModelBridge {} }

    // The whole EQ's switch, which no strip shows: a write of it that the
    // mixer has received proves that every earlier write has arrived too.
    Component {
        id: markerComponent
        VXParameterAccessor {
            paramID: VXParamID.PARAM_MIC_EQ_ONF
            channelNo: 0
        }
    }

    Component {
        id: rowComponent
        Item {
            id: row
            property int bandNums: 4
            property var ids: page.micIds
            property alias strips: repeater
            property alias lowShape: lowShape
            property alias highShape: highShape
            anchors.fill: parent

            Repeater {
                id: repeater
                model: row.bandNums
                delegate: BandStrip {
                    required property int index
                    x: row.bandNums === 10 ? 99 + index * 78 : 281 + index * 114
                    y: 208
                    band: index + 1
                    bandNums: row.bandNums
                    channelNo: 0
                    onfID: row.ids.onf + index
                    qID: row.ids.q + index
                    fID: row.ids.f + index
                    gID: row.ids.g + index
                    qHidden: row.bandNums === 4 && (band === 1 && lowShape.shelf || band === 4 && highShape.shelf)
                }
            }
            EQShelfButtons {
                id: lowShape
                x: 155
                y: 242
                visible: row.bandNums === 4
                title: "Low Shape"
                low: true
                shapeID: VXParamID.PARAM_MIC_EQ_V2_1_SHAPE
            }
            EQShelfButtons {
                id: highShape
                x: 736
                y: 242
                visible: row.bandNums === 4
                title: "High Shape"
                shapeID: VXParamID.PARAM_MIC_EQ_V2_4_SHAPE
            }
        }
    }

    TestCase {
        id: test
        name: "BandStrip"
        when: windowShown

        property var bridge
        property var marker

        function initTestCase() {
            compare(VXParamID.PARAM_MIC_EQ_V2_1_Q + 3, VXParamID.PARAM_MIC_EQ_V2_4_Q)
            compare(VXParamID.PARAM_GAME_EQ_V2_1_G + 9, VXParamID.PARAM_GAME_EQ_V2_10_G)
            bridge = bridgeComponent.createObject(test)
            verify(QKTestRig.plug("QK10"))
            verify(QKTestRig.waitUntilReady())
            marker = markerComponent.createObject(test)
            tryVerify(() => marker.isActive(), 5000)
        }

        function cleanupTestCase() {
            marker.destroy()
            QKTestRig.unplug()
            bridge.destroy()
        }

        function cleanup() {
            page.forceActiveFocus()
            mouseMove(page, 950, 10)
        }

        function makeRow(bandNums) {
            const row = createTemporaryObject(rowComponent, page,
                                              { bandNums: bandNums, ids: bandNums === 10 ? page.gameIds : page.micIds })
            verify(row)
            waitForRendering(row)
            return row
        }

        function strip(row, band) {
            return row.strips.itemAt(band - 1)
        }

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

        // Until everything the application sent so far has reached the mixer.
        function barrier() {
            const next = marker.value() === 0 ? 1 : 0
            marker.setValue(next)
            tryVerify(() => QKTestRig.parameter(VXParamID.PARAM_MIC_EQ_ONF, 0) === next, 5000)
        }

        function enabledControls(bandStrip) {
            return [findChild(bandStrip, "qCell").enabled, findChild(bandStrip, "frequencyCell").enabled,
                    findChild(bandStrip, "gainSlider").enableFlag]
        }

        function test_theOnOffButtonWritesAndFollowsTheMixer_data() {
            return [
                { tag: "four-band band 2", bandNums: 4, band: 2, id: VXParamID.PARAM_MIC_EQ_V2_2_ONF },
                { tag: "ten-band band 7", bandNums: 10, band: 7, id: VXParamID.PARAM_GAME_EQ_V2_7_ONF },
            ]
        }

        function test_theOnOffButtonWritesAndFollowsTheMixer(data) {
            setOnMixer(data.id, 1)
            const row = makeRow(data.bandNums)
            const bandStrip = strip(row, data.band)
            tryCompare(bandStrip, "bandOn", true, 5000)
            compare(enabledControls(bandStrip), [true, true, true])
            const button = findChild(bandStrip, "onOffButton")
            compare(button.text, String(data.band))
            const spy = createTemporaryObject(spyComponent, test, { target: bandStrip, signalName: "gainEnabledChanged" })
            const before = sets(data.id).length

            mouseClick(button)
            tryVerify(() => QKTestRig.parameter(data.id, 0) === 0, 5000)
            compare(sets(data.id).slice(before), [0])
            tryCompare(bandStrip, "bandOn", false, 5000)
            compare(enabledControls(bandStrip), [false, false, false], "the value controls follow the band")
            compare(spy.count, 1)

            verify(QKTestRig.turnKnob(data.id, 0, 1))
            tryCompare(bandStrip, "bandOn", true, 5000)
            compare(enabledControls(bandStrip), [true, true, true])
            compare(spy.count, 2)
        }

        function test_aBandThatIsOffTakesNoInput() {
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_3_ONF, 0)
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_3_G, 180)
            const row = makeRow(4)
            const bandStrip = strip(row, 3)
            tryCompare(bandStrip, "bandOn", false, 5000)
            const ids = [VXParamID.PARAM_MIC_EQ_V2_3_Q, VXParamID.PARAM_MIC_EQ_V2_3_F, VXParamID.PARAM_MIC_EQ_V2_3_G]
            const before = ids.map(id => sets(id).length)
            mouseMove(bandStrip, 37, 204)
            mouseWheel(bandStrip, 37, 204, 0, 120)
            const q = findChild(bandStrip, "qCell")
            mouseMove(q, 35, 10)
            mouseWheel(q, 35, 10, 0, -120)
            const field = findChild(findChild(bandStrip, "frequencyCell"), "valueField")
            mouseClick(field)
            verify(!field.activeFocus)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            barrier()
            compare(ids.map(id => sets(id).length), before)
            verify(!bandStrip.operating)
        }

        function test_theShapeHidesTheQ_data() {
            return [
                { tag: "low shape, band 1", band: 1, id: VXParamID.PARAM_MIC_EQ_V2_1_SHAPE, buttons: "lowShape" },
                { tag: "high shape, band 4", band: 4, id: VXParamID.PARAM_MIC_EQ_V2_4_SHAPE, buttons: "highShape" },
            ]
        }

        function test_theShapeHidesTheQ(data) {
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_1_SHAPE, 0)
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_4_SHAPE, 0)
            const row = makeRow(4)
            const bandStrip = strip(row, data.band)
            const qCell = findChild(bandStrip, "qCell")
            tryCompare(row[data.buttons], "shelf", false, 5000)
            verify(qCell.visible)
            verify(QKTestRig.turnKnob(data.id, 0, 1))
            tryCompare(bandStrip, "qHidden", true, 5000)
            verify(!qCell.visible)
            verify(!findChild(bandStrip, "shelfMark").visible, "the mark is the ten-band EQ's")
            for (const other of [1, 2, 3, 4])
                if (other !== data.band)
                    verify(findChild(strip(row, other), "qCell").visible, "band " + other)
            verify(QKTestRig.turnKnob(data.id, 0, 0))
            tryCompare(qCell, "visible", true, 5000)
        }

        function test_theTenBandOuterBandsShowTheShelfMark_data() {
            return [
                { tag: "ten-band band 1", bandNums: 10, band: 1, mark: true, rotation: 180 },
                { tag: "ten-band band 10", bandNums: 10, band: 10, mark: true, rotation: 0 },
                { tag: "ten-band band 2", bandNums: 10, band: 2, mark: false },
                { tag: "ten-band band 9", bandNums: 10, band: 9, mark: false },
                { tag: "four-band band 1", bandNums: 4, band: 1, mark: false },
                { tag: "four-band band 4", bandNums: 4, band: 4, mark: false },
            ]
        }

        function test_theTenBandOuterBandsShowTheShelfMark(data) {
            if (data.bandNums === 4) {
                setOnMixer(VXParamID.PARAM_MIC_EQ_V2_1_SHAPE, 0)
                setOnMixer(VXParamID.PARAM_MIC_EQ_V2_4_SHAPE, 0)
            }
            const row = makeRow(data.bandNums)
            const bandStrip = strip(row, data.band)
            const mark = findChild(bandStrip, "shelfMark")
            compare(mark.visible, data.mark)
            compare(findChild(bandStrip, "qCell").visible, !data.mark, "the mark stands in place of Q")
            if (!data.mark)
                return
            compare(mark.y, 59)
            compare(Qt.size(mark.width, mark.height), Qt.size(70, 27))
            compare(mark.color, Qt.color("black"))
            compare(mark.children[0].rotation, data.rotation)
        }

        // Points in the strip: the gain handle at 0 dB, and the middle of the
        // Q and frequency cells' tracks.
        function test_aUserEditReachesTheMixer_data() {
            const gain = Qt.point(37, 204)
            const q = Qt.point(35, 80)
            const frequency = Qt.point(35, 134)
            return [
                { tag: "gain, wheel up", control: "gainSlider", id: VXParamID.PARAM_MIC_EQ_V2_2_G,
                  start: 180, at: gain, wheel: 120, value: 181 },
                { tag: "Q, wheel down", control: "qCell", id: VXParamID.PARAM_MIC_EQ_V2_2_Q,
                  start: 12, at: q, wheel: -120, value: 11 },
                { tag: "frequency, wheel up", control: "frequencyCell", id: VXParamID.PARAM_MIC_EQ_V2_2_F,
                  start: 1000, at: frequency, wheel: 120, value: 1001 },
                { tag: "gain, dragged up 10 pixels", control: "gainSlider", id: VXParamID.PARAM_MIC_EQ_V2_2_G,
                  start: 180, at: gain, drag: Qt.point(0, -10), value: 220 },
                { tag: "frequency, dragged 10 pixels right", control: "frequencyCell",
                  id: VXParamID.PARAM_MIC_EQ_V2_2_F, start: 1000, at: frequency, drag: Qt.point(10, 0), value: 3000 },
                { tag: "frequency, dragged past the end", control: "frequencyCell",
                  id: VXParamID.PARAM_MIC_EQ_V2_2_F, start: 1000, at: frequency, drag: Qt.point(31, 0),
                  value: 20000 },
                { tag: "frequency, typed", control: "frequencyCell", id: VXParamID.PARAM_MIC_EQ_V2_2_F,
                  start: 1000, typed: "500", value: 500 },
                { tag: "gain, typed", control: "gainSlider", id: VXParamID.PARAM_MIC_EQ_V2_2_G,
                  start: 180, typed: "-6", value: 120 },
                { tag: "Q, typed", control: "qCell", id: VXParamID.PARAM_MIC_EQ_V2_2_Q,
                  start: 12, typed: "2", value: 24 },
            ]
        }

        function test_aUserEditReachesTheMixer(data) {
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_2_ONF, 1)
            setOnMixer(data.id, data.start)
            const row = makeRow(4)
            const bandStrip = strip(row, 2)
            tryCompare(bandStrip, "bandOn", true, 5000)
            const control = findChild(bandStrip, data.control)
            tryCompare(control, "value", data.start, 5000)
            const spy = createTemporaryObject(spyComponent, test, { target: bandStrip, signalName: "valueEdited" })
            const before = sets(data.id).length
            if (data.typed !== undefined) {
                const field = findChild(control, "valueField")
                mouseClick(field)
                verify(field.activeFocus)
                verify(bandStrip.operating)
                for (const character of data.typed)
                    keyClick(character)
                keyClick(Qt.Key_Return)
            } else if (data.drag !== undefined) {
                mouseDrag(bandStrip, data.at.x, data.at.y, data.drag.x, data.drag.y)
            } else {
                mouseMove(bandStrip, data.at.x, data.at.y)
                mouseWheel(bandStrip, data.at.x, data.at.y, 0, data.wheel)
                verify(bandStrip.operating, "held until the pointer leaves")
            }
            tryVerify(() => QKTestRig.parameter(data.id, 0) === data.value, 5000)
            const written = sets(data.id).slice(before)
            // A drag sends each step it passes.
            if (data.drag !== undefined)
                compare(written[written.length - 1], data.value)
            else
                compare(written, [data.value])
            verify(spy.count >= 1, "the graph is told to select the band")
            page.forceActiveFocus()
            mouseMove(page, 950, 10)
            tryVerify(() => !bandStrip.operating, 5000)
        }

        function test_aValueFromTheMixerIsNoEdit() {
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_2_ONF, 1)
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_2_G, 180)
            const row = makeRow(4)
            const bandStrip = strip(row, 2)
            const gain = findChild(bandStrip, "gainSlider")
            tryCompare(gain, "value", 180, 5000)
            const spy = createTemporaryObject(spyComponent, test, { target: bandStrip, signalName: "valueEdited" })
            verify(QKTestRig.turnKnob(VXParamID.PARAM_MIC_EQ_V2_2_G, 0, 200))
            tryCompare(gain, "value", 200, 5000)
            compare(findChild(gain, "valueField").text, "2.0dB")
            compare(spy.count, 0)
            verify(!bandStrip.operating)
        }

        function test_theFieldsTakeTheirPatterns_data() {
            return [
                { tag: "Q: two digits, two decimals", control: "qCell", typed: "12.34", text: "12.34" },
                { tag: "Q: a third decimal", control: "qCell", typed: "1.234", text: "1.23" },
                { tag: "Q: a third digit", control: "qCell", typed: "123", text: "12" },
                { tag: "Q: no sign", control: "qCell", typed: "-1", text: "1" },
                { tag: "Q: no letters", control: "qCell", typed: "0k.5", text: "0.5" },
                { tag: "frequency: five digits, one decimal", control: "frequencyCell", typed: "12345.6",
                  text: "12345.6" },
                { tag: "frequency: a sixth digit", control: "frequencyCell", typed: "123456", text: "12345" },
                { tag: "frequency: a second decimal", control: "frequencyCell", typed: "99.99", text: "99.9" },
                { tag: "frequency: no unit", control: "frequencyCell", typed: "1kHz", text: "1" },
                { tag: "frequency: no sign", control: "frequencyCell", typed: "-50", text: "50" },
                { tag: "gain: a minus, two digits, one decimal", control: "gainSlider", typed: "-12.5", text: "-12.5" },
                { tag: "gain: a second decimal", control: "gainSlider", typed: "-12.34", text: "-12.3" },
                { tag: "gain: a third digit", control: "gainSlider", typed: "123", text: "12" },
                { tag: "gain: no plus", control: "gainSlider", typed: "+3", text: "3" },
                { tag: "gain: a minus only first", control: "gainSlider", typed: "3-", text: "3" },
                { tag: "gain: no unit", control: "gainSlider", typed: "6dB", text: "6" },
            ]
        }

        function test_theFieldsTakeTheirPatterns(data) {
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_3_ONF, 1)
            const row = makeRow(4)
            const bandStrip = strip(row, 3)
            tryCompare(bandStrip, "bandOn", true, 5000)
            const field = findChild(findChild(bandStrip, data.control), "valueField")
            mouseClick(field)
            verify(field.activeFocus)
            for (const character of data.typed)
                keyClick(character)
            compare(field.text, data.text)
            keyClick(Qt.Key_Escape)
        }

        function test_theHandleMarksTheOnOffButton() {
            const row = makeRow(4)
            const bandStrip = strip(row, 2)
            const button = findChild(bandStrip, "onOffButton")
            compare(button.borderColor, Style.current.btnBorderColor)
            bandStrip.handleOperating = true
            verify(button.inOperation)
            compare(button.borderColor, Style.current.venderColor)
            bandStrip.handleOperating = false
            compare(button.borderColor, Style.current.btnBorderColor)
        }

        function test_theShapeButtonsWriteAndFollowTheShape_data() {
            return [
                { tag: "low", buttons: "lowShape", id: VXParamID.PARAM_MIC_EQ_V2_1_SHAPE, rotation: 180 },
                { tag: "high", buttons: "highShape", id: VXParamID.PARAM_MIC_EQ_V2_4_SHAPE, rotation: 0 },
            ]
        }

        function test_theShapeButtonsWriteAndFollowTheShape(data) {
            setOnMixer(data.id, 0)
            const row = makeRow(4)
            const shape = row[data.buttons]
            const bell = findChild(shape, "bellButton")
            const shelf = findChild(shape, "shelfButton")
            compare(Qt.size(shape.width, shape.height), Qt.size(92, 53))
            compare(shelf.rotationImage, data.rotation)
            tryCompare(shape, "shelf", false, 5000)
            verify(bell.checked && !shelf.checked)
            const before = sets(data.id).length

            mousePress(shelf)
            verify(shape.pressed, "the graph lights the band while it is pressed")
            mouseRelease(shelf)
            verify(!shape.pressed)
            tryVerify(() => QKTestRig.parameter(data.id, 0) === 1, 5000)
            tryCompare(shape, "shelf", true, 5000)
            verify(shelf.checked && !bell.checked)

            mouseClick(bell)
            tryVerify(() => QKTestRig.parameter(data.id, 0) === 0, 5000)
            tryCompare(shape, "shelf", false, 5000)
            verify(bell.checked && !shelf.checked)
            compare(sets(data.id).slice(before), [1, 0])

            verify(QKTestRig.turnKnob(data.id, 0, 1))
            tryCompare(shape, "shelf", true, 5000)
            verify(shelf.checked && !bell.checked, "the mixer's shape checks its button")
            mouseClick(shelf)
            barrier()
            compare(sets(data.id).slice(before), [1, 0], "the shape is at its limit already: nothing to write")
            verify(shelf.checked && !bell.checked, "the checked button stays checked")
        }

        function test_disabledShapeButtonsWriteNothing() {
            setOnMixer(VXParamID.PARAM_MIC_EQ_V2_1_SHAPE, 0)
            const row = makeRow(4)
            const before = sets(VXParamID.PARAM_MIC_EQ_V2_1_SHAPE).length
            row.lowShape.enabled = false
            mouseClick(findChild(row.lowShape, "shelfButton"))
            barrier()
            compare(sets(VXParamID.PARAM_MIC_EQ_V2_1_SHAPE).length, before)
            verify(!row.lowShape.shelf)
        }

        function test_stripRowScreenshots_data() {
            return [
                { tag: "four-band", bandNums: 4, ids: page.micIds, name: "band-strips-four" },
                { tag: "ten-band", bandNums: 10, ids: page.gameIds, name: "band-strips-ten" },
            ]
        }

        function test_stripRowScreenshots(data) {
            for (let i = 0; i < data.bandNums; ++i)
                setOnMixer(data.ids.onf + i, i === 2 ? 0 : 1)
            if (data.bandNums === 4) {
                setOnMixer(VXParamID.PARAM_MIC_EQ_V2_1_SHAPE, 0)
                setOnMixer(VXParamID.PARAM_MIC_EQ_V2_4_SHAPE, 1)
            }
            const row = makeRow(data.bandNums)
            tryCompare(strip(row, 1), "bandOn", true, 5000)
            tryCompare(strip(row, 3), "bandOn", false, 5000)
            waitForRendering(row)
            verify(QKTestRig.saveScreenshot(page, data.name) !== "")
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
