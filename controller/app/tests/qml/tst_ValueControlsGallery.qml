import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// A gallery of the value controls over each model's simulated mixer in its
// style, saved as value-controls-<model>.png among the screenshots.
Item {
    id: page
    width: 960
    height: 540

    Model0000Style { id: qk10 }
    Model0001Style { id: qk20 }
    Model0100Style { id: collab }

    Component { id: bridgeComponent; ParameterModelBridge {} }
    Component {
        id: galleryComponent
        Item {
            anchors.fill: parent
            Image { anchors.fill: parent; source: Style.current.bkgPathArray[0] }
            Rectangle {
                x: 20; y: 20; width: 920; height: 500
                radius: 6
                color: Style.current.functionBackColor
                border.color: Style.current.functionBorderColor
            }
            // Horizontal level with its value line, the 0 dB dots and the
            // index labels.
            GmEditedSlider {
                id: level
                paramID: VXParamID.PARAM_MONITOR_VOICE_LEVEL
                channelNo: 0
                sliderX: 60; sliderY: 60
                lineOn: true
                levelSlider: true
                visibleIndex: true
                unitString: "dB"
                unitName: "dB"
                myValidator: null
            }
            // At 0 dB: the handle is a ring.
            GmEditedSlider {
                id: atZero
                paramID: VXParamID.PARAM_MONITOR_GAME_LEVEL
                channelNo: 0
                sliderX: 60; sliderY: 130
                lineOn: true
                levelSlider: true
                unitString: "dB"
            }
            // Pan form.
            GmEditedSlider {
                paramID: VXParamID.PARAM_MIC_EQ_MD_GAIN
                channelNo: 0
                sliderX: 60; sliderY: 200
                sliderType: true
                lineOn: true
                visibleIndex: true
                unitString: "dB"
            }
            // A frequency in kilohertz, disabled.
            GmEditedSlider {
                paramID: VXParamID.PARAM_MIC_EQ_HI_FREQ
                channelNo: 0
                sliderX: 60; sliderY: 270
                lineOn: true
                enableFlag: false
                unitString: "Hz"
            }
            // Unbound: its own value and range.
            GmEditedSlider {
                sliderX: 60; sliderY: 340
                minimumValue: 0; maxmumValue: 40
                lineOn: true
                visibleIndex: true
            }
            // Vertical faders: level, highlighted, pan.
            GmEditedSlider {
                paramID: VXParamID.PARAM_MIC_GATE_LEVEL
                channelNo: 0
                verticalType: true
                sliderX: 520; sliderY: 60; sliderHeight: 300
                lineOn: true
                textType: true
            }
            GmEditedSlider {
                id: highlighted
                paramID: VXParamID.PARAM_MIC_COMP_LEVEL
                channelNo: 0
                verticalType: true
                highlightKnob: true
                sliderX: 620; sliderY: 60; sliderHeight: 300
                lineOn: true
                textType: true
            }
            GmEditedSlider {
                paramID: VXParamID.PARAM_MIC_EQ_LO_GAIN
                channelNo: 0
                verticalType: true
                sliderType: true
                sliderX: 720; sliderY: 60; sliderHeight: 300
                lineOn: true
                unitString: "dB"
            }
            // EQ band cells: frequencies and Q.
            Row {
                x: 60; y: 420
                spacing: 12
                GmEditedMiniSlider {
                    paramID: VXParamID.PARAM_MIC_EQ_LO_FREQ; channelNo: 0; unitName: "Hz"
                }
                GmEditedMiniSlider {
                    objectName: "frequencyCell"
                    paramID: VXParamID.PARAM_MIC_EQ_MD_FREQ; channelNo: 0; unitName: "Hz"
                }
                GmEditedMiniSlider {
                    paramID: VXParamID.PARAM_MIC_EQ_HI_FREQ; channelNo: 0; unitName: "Hz"
                    highlightKnob: true
                }
                GmEditedMiniSlider {
                    paramID: VXParamID.PARAM_MIC_EQ_MD_QUAL; channelNo: 0; sliderType: true
                }
                GmEditedMiniSlider {
                    paramID: VXParamID.PARAM_MIC_EQ_HI_QUAL; channelNo: 0; sliderType: true
                }
            }
            GmSelectSlider {
                x: 520; y: 440
                paramID: VXParamID.PARAM_SE_LEVEL
                channelNo: 0
            }
            property alias level: level
            property alias atZero: atZero
            property alias highlighted: highlighted
        }
    }

    TestCase {
        id: test
        name: "ValueControlsGallery"
        when: windowShown

        function cleanup() {
            QKTestRig.unplug()
            Style.current = Style.backup
        }

        function test_theValueControlsInEachStyle_data() {
            return [
                { tag: "QK10", style: qk10, shot: "value-controls-qk10" },
                { tag: "QK20", style: qk20, shot: "value-controls-qk20" },
                { tag: "QK10 collaboration", style: collab, shot: "value-controls-collaboration" },
            ]
        }

        function test_theValueControlsInEachStyle(data) {
            Style.current = data.style
            createTemporaryObject(bridgeComponent, test)
            verify(QKTestRig.plug(data.tag))
            verify(QKTestRig.waitUntilReady())
            const gallery = createTemporaryObject(galleryComponent, page)
            tryVerify(() => gallery.atZero.zeroDBValue >= 0, 5000)
            verify(QKTestRig.turnKnob(VXParamID.PARAM_MONITOR_GAME_LEVEL, 0, gallery.atZero.zeroDBValue))
            tryVerify(() => gallery.atZero.zeroDB, 5000)
            verify(QKTestRig.turnKnob(VXParamID.PARAM_MONITOR_VOICE_LEVEL, 0, 100))
            tryVerify(() => gallery.level.value === 100 && !gallery.level.zeroDB, 5000)
            // The pointer over the highlighted fader's handle.
            const handle = findChild(gallery.highlighted, "handle")
            mouseMove(handle, 12, 12)
            tryVerify(() => gallery.highlighted.highlighted, 5000)
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, data.shot) !== "")

            const shot = grabImage(page)
            compare(shot.width, 960)
            compare(shot.height, 540)
            // A cell's background is the style's value box colour, on the display too.
            const cell = findChild(gallery, "frequencyCell")
            const corner = cell.mapToItem(page, 2, 25)
            verify(Qt.colorEqual(shot.pixel(corner.x, corner.y), data.style.textBoxBackColor),
                   "" + shot.pixel(corner.x, corner.y))
            tryVerify(() => Qt.colorEqual(QKTestRig.serverPixel(page, corner.x, corner.y),
                                          data.style.textBoxBackColor), 5000)
            // The highlighted handle's dot.
            const dot = handle.mapToItem(page, 12, 12)
            verify(Qt.colorEqual(shot.pixel(dot.x, dot.y), "#00cfff"), "" + shot.pixel(dot.x, dot.y))
        }
    }
}
