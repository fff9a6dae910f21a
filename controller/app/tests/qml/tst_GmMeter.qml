import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The bar meters over a simulated QK20: empty while unbound, the level on
// the curve once bound, the three zones of a level meter and the stream
// meter's colour by its channel's state; a screenshot of six bars fed by
// the mixer's meters.
Item {
    id: page

    width: 960
    height: 540

    ParameterModelBridge { id: bridge }

    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: true
        onTriggered: bridge.sendActiveSense()
    }

    Rectangle { anchors.fill: parent; color: "black" }

    Component {
        id: meterComponent
        GmMeter { width: 960; height: 540 }
    }

    TestCase {
        name: "GmMeter"
        when: windowShown

        // The stream mix meters' values among what the mixer sends.
        function streamMixIndex(channel) {
            return 52 + 2 * channel
        }

        function setStreamMix(dbOfChannel) {
            const db = Array(68).fill(-600)
            for (let channel = 0; channel < dbOfChannel.length; ++channel)
                db[streamMixIndex(channel)] = dbOfChannel[channel]
            verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
        }

        function barOf(meter) {
            return findChild(meter, "bar")
        }

        function pixelAt(meter, x) {
            const shot = grabImage(page)
            return shot.pixel(meter.mX + x, meter.mY + meter.mHeight / 2)
        }

        function cleanup() {
            QKTestRig.unplug()
        }

        function test_anUnboundMeterIsEmpty() {
            const meter = createTemporaryObject(meterComponent, page,
                                                { paramID: VXMeterID.PARAM_STREAM_MIX, channelNo: 0 })
            meter.position = 300
            meter.updateValue()
            compare(meter.position, 0, "not the full scale that the unbound 0 dB would give")
            compare(barOf(meter).width, 0)
        }

        function test_aBoundMeterShowsTheMixersLevelAndEmptiesWhenTheMixerGoes() {
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
            setStreamMix([-200])
            const meter = createTemporaryObject(meterComponent, page,
                                                { paramID: VXMeterID.PARAM_STREAM_MIX, channelNo: 0 })
            tryVerify(() => { meter.updateValue(); return meter.position === 245 }, 15000,
                      "-20 dB at 460 px, truncated: " + meter.position)
            compare(barOf(meter).width, 245)
            verify(QKTestRig.unplug())
            meter.updateValue()
            compare(meter.position, 0)
        }

        function test_aStreamMeterTakesItsChannelsColour_data() {
            return [{ tag: "active", fxOn: true, key: "okStrmMeterColor" },
                    { tag: "muted", fxOn: false, key: "disableStrmMeterColor" }]
        }

        function test_aStreamMeterTakesItsChannelsColour(data) {
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
            setStreamMix([-100])
            const meter = createTemporaryObject(meterComponent, page,
                                                { paramID: VXMeterID.PARAM_STREAM_MIX, channelNo: 0,
                                                  type: 1, fxOn: data.fxOn, mHeight: 8 })
            tryVerify(() => { meter.updateValue(); return meter.position > 300 }, 15000)
            waitForRendering(page)
            verify(Qt.colorEqual(pixelAt(meter, 100), Style.current[data.key]), String(pixelAt(meter, 100)))
            verify(Qt.colorEqual(pixelAt(meter, meter.position + 20), Style.current.ofMeterColor))
        }

        function test_aLevelMeterShowsItsZonesUpToTheLevel() {
            const meter = createTemporaryObject(meterComponent, page, { mHeight: 8 })
            meter.position = 430
            waitForRendering(page)
            verify(Qt.colorEqual(pixelAt(meter, 60), Style.current.lowMeterColor))
            verify(Qt.colorEqual(pixelAt(meter, 300), Style.current.okMeterColor))
            verify(Qt.colorEqual(pixelAt(meter, 420), Style.current.overMeterColor))
            verify(Qt.colorEqual(pixelAt(meter, 445), Style.current.ofMeterColor))
            compare(findChild(meter, "endPiece").visible, true)
            meter.position = 460
            compare(findChild(meter, "endPiece").visible, false)
        }

        function test_sixBarsFedByTheMixer() {
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
            const levels = [-30, -60, -120, -200, -350, -500]
            setStreamMix(levels)
            const meters = []
            for (let channel = 0; channel < 6; ++channel) {
                meters.push(createTemporaryObject(meterComponent, page, {
                    paramID: VXMeterID.PARAM_STREAM_MIX, channelNo: channel, type: channel % 2,
                    fxOn: channel !== 3, mX: 100, mY: 60 + 70 * channel, mHeight: 8 }))
            }
            tryVerify(() => meters.every(meter => { meter.updateValue(); return meter.position > 0 }), 15000)
            for (let channel = 1; channel < 6; ++channel)
                verify(meters[channel].position < meters[channel - 1].position)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "bar-meters") !== "")
        }
    }
}
