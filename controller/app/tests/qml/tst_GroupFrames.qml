import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The group frames over each model's simulated mixer in its style: the
// stream mixer row's two layouts, its link locking the level slider, the
// meters' colour following the mute; a gallery of the frames and lists,
// saved as frames-and-lists-<model>.png among the screenshots.
Item {
    id: page
    width: 960
    height: 540

    Model0000Style { id: qk10 }
    Model0001Style { id: qk20 }

    ParameterModelBridge { id: bridge }

    // The mixer sends meters only while it hears active sense.
    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: true
        onTriggered: bridge.sendActiveSense()
    }

    Component {
        id: voiceRowComponent
        FunctionBackFrameStreamMixer {
            x: 160
            y: 100
            title: "VOICE"
            buttonLink: VXParamID.PARAM_STREAMING_VOICE_LINK
            buttonL: VXParamID.PARAM_STREAMING_VOICE_FX
            buttonR: VXParamID.PARAM_STREAMING_VOICE_MUTE
            paramSlider: VXParamID.PARAM_STREAMING_VOICE_LEVEL
            meterL: VXMeterID.PARAM_STREAM_MIX
            meterChL: 2
            meterChR: 3
        }
    }

    ListModel {
        id: names
        ListElement { name: "Custom" }
        ListElement { name: "Custom 1" }
        ListElement { name: "Custom 2" }
    }

    Component {
        id: galleryComponent
        Item {
            id: gallery
            property alias dropdown: dropdown
            property alias menu: menu
            property var rows: [voice, mic]
            anchors.fill: parent
            Image { anchors.fill: parent; source: Style.current.bkgPathArray[0] }
            FunctionBackFrame { x: 160; y: 8; title: "LEVEL"; slider100back: true }
            FunctionBackFrame { x: 160; y: 84; title: "PAN"; sliderPanback: true; enableFlag: false }
            FunctionFrameMini { x: 160; y: 160; title: "GATE" }
            FunctionFrameMini { x: 640; y: 160; title: "BORDER"; miniFrame: true; borderOnly: true }
            FunctionBackFrameMixFx {
                y: 236
                source: "qrc:/images/icon_echo.svg"
                twoTitle: true
                title: "EFFECT 1"
                title2: "EFFECT 2"
                selectTitle2: true
            }
            FunctionBackFrameStreamMixer {
                id: voice
                x: 160; y: 398
                title: "VOICE"
                buttonLink: VXParamID.PARAM_STREAMING_VOICE_LINK
                buttonL: VXParamID.PARAM_STREAMING_VOICE_FX
                buttonR: VXParamID.PARAM_STREAMING_VOICE_MUTE
                paramSlider: VXParamID.PARAM_STREAMING_VOICE_LEVEL
                meterL: VXMeterID.PARAM_STREAM_MIX
                meterChL: 2; meterChR: 3
            }
            FunctionBackFrameStreamMixer {
                id: mic
                x: 160; y: 470
                title: "MIC"
                visibleLButtonname: false
                buttonLink: VXParamID.PARAM_STREAMING_MIC_LINK
                buttonR: VXParamID.PARAM_STREAMING_MIC_MUTE
                paramSlider: VXParamID.PARAM_STREAMING_MIC_LEVEL
                meterL: VXMeterID.PARAM_STREAM_MIX
                meterChL: 0; meterChR: 1
            }
            GmDropdownList { id: dropdown; x: 14; y: 20; model: names }
            GmEditModePopup { id: menu; x: 700; y: 236 }
        }
    }

    TestCase {
        id: test
        name: "GroupFrames"
        when: windowShown

        function cleanup() {
            QKTestRig.unplug()
            Style.current = Style.backup
            mouseMove(page, 950, 530)
        }

        function plugged(model, style) {
            Style.current = style
            verify(QKTestRig.plug(model))
            verify(QKTestRig.waitUntilReady())
        }

        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) === value)
                return
            verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
        }

        function sets(id) {
            return QKTestRig.received().filter(r => r.kind === QKTestRig.SetParameter && r.id === id)
                                       .map(r => r.value)
        }

        // The stream mix meter values of the channels, in tenths of a dB.
        function setStreamMix(dbOfChannel) {
            const db = Array(68).fill(-600)
            for (let channel = 0; channel < dbOfChannel.length; ++channel)
                db[52 + 2 * channel] = dbOfChannel[channel]
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
        }

        // Drags the level slider's handle 60 pixels to the right.
        function dragLevel(row) {
            const slider = findChild(row, "slider")
            const handle = findChild(slider, "handle")
            const x = slider.sliderX + handle.x + 12
            const y = slider.sliderY + 12
            mousePress(row, x, y)
            mouseMove(row, x + 30, y, -1, Qt.LeftButton)
            mouseMove(row, x + 60, y, -1, Qt.LeftButton)
            mouseRelease(row, x + 60, y)
            mouseClick(row, slider.sliderX + 280, y)
        }

        function test_theRowsLayoutByModel_data() {
            return [
                { tag: "QK10", style: qk10, link: false, fxX: 117, fxWidth: 80, muteX: 210, framed: true },
                { tag: "QK20", style: qk20, link: true, fxX: 156, fxWidth: 51, muteX: 214, framed: false },
            ]
        }

        function test_theRowsLayoutByModel(data) {
            plugged(data.tag, data.style)
            const row = createTemporaryObject(voiceRowComponent, page)
            const link = findChild(row, "link")
            compare(link.visible, data.link)
            if (data.link)
                compare(Qt.point(link.x, link.y), Qt.point(98, 12))
            const fx = findChild(row, "fx")
            compare(Qt.point(fx.x, fx.y), Qt.point(data.fxX, 12))
            compare(fx.width, data.fxWidth)
            compare(findChild(row, "mute").x, data.muteX)
            compare(row.border.width, data.framed ? 1 : 0)
            compare(Qt.colorEqual(row.color, "transparent"), !data.framed)
            compare(findChild(row, "slider").defaultZero, !data.framed)
            const left = findChild(row, "meterL")
            const right = findChild(row, "meterR")
            compare(right.paramID, left.paramID, "the right meter takes the left meter's id")
            compare([left.mX, left.mY, right.mY, left.mWidth], [334, 12, 25, 296])
            const mark = findChild(row, "overMark")
            compare(mark.x + mark.width / 2, 334 + 296 * 0.9)
        }

        function test_theLinkedLevelSliderCannotBeMoved() {
            plugged("QK20", qk20)
            const link = VXParamID.PARAM_STREAMING_VOICE_LINK
            const level = VXParamID.PARAM_STREAMING_VOICE_LEVEL
            setOnMixer(link, 0)
            setOnMixer(level, 20)
            const row = createTemporaryObject(voiceRowComponent, page)
            const slider = findChild(row, "slider")
            tryCompare(slider, "value", 20, 5000)

            // Linked, the mixer sets the level from its own knob.
            setOnMixer(link, 1)
            tryCompare(findChild(row, "link"), "onValue", true, 5000)
            compare(slider.enableFlag, false)
            wait(300)
            const linked = QKTestRig.parameter(level, 0)
            tryCompare(slider, "value", linked, 5000)
            const before = sets(level).length
            dragLevel(row)
            wait(300)
            compare(sets(level).slice(before), [], "nothing sent while linked")
            compare(QKTestRig.parameter(level, 0), linked)
            compare(slider.value, linked)

            // Unlinked, the same drag moves it.
            setOnMixer(link, 0)
            tryCompare(slider, "enableFlag", true, 5000)
            wait(300)
            const unlinked = QKTestRig.parameter(level, 0)
            tryCompare(slider, "value", unlinked, 5000)
            const from = sets(level).length
            dragLevel(row)
            tryVerify(() => sets(level).length > from, 5000)
            tryVerify(() => QKTestRig.parameter(level, 0) !== unlinked, 5000)
        }

        function test_theLinkButtonSwitchesTheLink() {
            plugged("QK20", qk20)
            const link = VXParamID.PARAM_STREAMING_VOICE_LINK
            setOnMixer(link, 0)
            const row = createTemporaryObject(voiceRowComponent, page)
            const button = findChild(row, "link")
            tryCompare(button, "onValue", false, 5000)
            mouseClick(button, 25, 23)
            tryVerify(() => QKTestRig.parameter(link, 0) === 1, 5000)
            tryCompare(findChild(row, "slider"), "enableFlag", false, 5000)
        }

        function test_theMetersFollowTheMute() {
            plugged("QK20", qk20)
            const mute = VXParamID.PARAM_STREAMING_VOICE_MUTE
            setOnMixer(mute, 0)
            const row = createTemporaryObject(voiceRowComponent, page)
            const left = findChild(row, "meterL")
            const right = findChild(row, "meterR")
            tryVerify(() => left.fxOn && right.fxOn, 5000)
            setOnMixer(mute, 1)
            tryVerify(() => !left.fxOn && !right.fxOn, 5000)
        }

        function test_updateMeterRefreshesBothMeters() {
            plugged("QK20", qk20)
            setStreamMix([-600, -600, -30, -200])
            const row = createTemporaryObject(voiceRowComponent, page)
            const left = findChild(row, "meterL")
            const right = findChild(row, "meterR")
            tryVerify(() => { row.updateMeter(); return left.position > 0 && right.position > 0 }, 15000)
            verify(left.position > right.position, "each meter its own channel")
        }

        function test_theFramesAndListsInEachStyle_data() {
            return [
                { tag: "QK10", style: qk10, shot: "frames-and-lists-qk10" },
                { tag: "QK20", style: qk20, shot: "frames-and-lists-qk20" },
            ]
        }

        function test_theFramesAndListsInEachStyle(data) {
            plugged(data.tag, data.style)
            setStreamMix([-100, -120, -60, -80])
            setOnMixer(VXParamID.PARAM_STREAMING_MIC_MUTE, 1)
            const gallery = createTemporaryObject(galleryComponent, page)
            tryVerify(() => gallery.rows.every(row => {
                row.updateMeter()
                return findChild(row, "meterL").position > 0
            }), 15000)
            waitForRendering(page)
            const shot = grabImage(page)
            compare(shot.width, 960)
            compare(shot.height, 540)
            // The value field background of the first frame, in the style's box colour.
            verify(Qt.colorEqual(shot.pixel(160 + 565, 8 + 34), data.style.textBoxBackColor),
                   "" + shot.pixel(160 + 565, 8 + 34))
            tryVerify(() => Qt.colorEqual(QKTestRig.serverPixel(page, 160 + 565, 8 + 34),
                                          data.style.textBoxBackColor), 5000)

            gallery.menu.open()
            tryCompare(gallery.menu, "opened", true, 5000)
            mouseMove(findChild(gallery.menu.contentItem, "item4"), 50, 20)
            gallery.dropdown.popup.open()
            tryCompare(gallery.dropdown.popup, "opened", true, 5000)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, data.shot) !== "")
            // The item under the pointer in the edit menu.
            verify(Qt.colorEqual(grabImage(page).pixel(700 + 10, 236 + 4 * 41 + 20),
                                 data.style.editMenuOnColor))
            gallery.menu.close()
            gallery.dropdown.popup.close()
        }
    }
}
