import QtQuick
import QtQuick.Controls.Basic
import QtTest
import qktest 1.0
import "qrc:/view"
import "qrc:/view/common"
import "qrc:/view/common/style"

// A gallery of the texts, buttons and switches on the display in each model
// style, saved as control-gallery-<style>.png among the screenshots; the
// style's colours checked where the controls take them.
Item {
    id: page
    width: 960
    height: 540

    Component { id: qk10; Model0000Style {} }
    Component { id: qk20; Model0001Style {} }
    Component { id: collab; Model0100Style {} }

    Image {
        anchors.fill: parent
        source: Style.current.bkgPathArray[Style.current.bkgPathArray.length - 1]
    }

    Column {
        x: 90
        y: 12
        spacing: 10

        Row {
            spacing: 16
            Repeater {
                model: ["Regular10p", "Regular14p", "Regular18p", "Regular21p", "Bold12p", "Bold18p", "Bold24p"]
                delegate: GmText {
                    required property string modelData
                    state: modelData
                    color: "white"
                    text: modelData
                }
            }
        }

        Row {
            spacing: 16
            GmTextInput { width: 120; state: "Regular14p"; color: "white"; text: "text input" }
            GmToolTipText { width: 150; state: "Bold14p"; color: "white"; text: "a text with a long tip"; toolTipText: "the tip" }
            GmImage { width: 104; height: 14; source: Style.current.logoFilePath }
            CheckMark { width: 20; height: 16; color: "white" }
            CheckMark { width: 20; height: 16; color: Style.current.venderColor; lineWidth: 3 }
        }

        Row {
            spacing: 60
            leftPadding: 30
            GmSwitch { objectName: "switch off" }
            GmSwitch { objectName: "switch on"; checked: true }
            GmSwitch { checked: true; enabled: false }
            GmSwitch { visibleOfflabel: false; onText: "MUTE" }
        }

        Row {
            spacing: 10
            GmButton { text: "OFF" }
            GmButton { text: "ON"; onValue: true }
            GmButton { objectName: "image off"; visibleImage: true; sourceOff: "qrc:/images/tab_round_short.svg" }
            GmButton {
                objectName: "image on"
                visibleImage: true; onValue: true
                sourceOn: "qrc:/images/tab_round_short.svg"
            }
            GmButton { text: "LEFT"; textHorizontalAlignment: Text.AlignLeft; textX: 8 }
            GmButton { text: "BUSY"; inOperation: true }
            GmButton { text: "OFF"; enabled: false }
        }

        Row {
            spacing: 10
            GmRoundButton { objectName: "round off"; text: "FX"; offline: true }
            GmRoundButton { id: roundOn; text: "FX"; offline: true }
            GmRoundButton { source: "qrc:/images/icon_echo.svg"; imageWidth: 30; imageHeight: 30; offline: true }
            GmRoundButton {
                id: roundImageOn
                source: "qrc:/images/icon_echo.svg"; imageWidth: 30; imageHeight: 30; offline: true
            }
            GmRoundButton { text: "FX"; offline: true; enabled: false }
            GmModifierButton { text: "INSTALL"; focus: false }
            GmPushButton { text: "PUSH" }
            GmPushButton { text: "DOWN"; down: true }
            GmPushButton { text: "OFF"; enabled: false }
        }

        Row {
            spacing: 10
            GmToggleButton { text: "Preset 1" }
            GmToggleButton { text: "Checked"; checked: true }
            GmToggleButton { text: "Selected"; editMode: true; selected: true }
            GmToggleButton { text: "Edit mode"; editMode: true; checked: true }
            GmToggleButton { text: "A preset name far too long for two lines of this button" }
            GmToggleButton { text: "Disabled"; enabled: false }
        }

        Row {
            spacing: 10
            GmImageButton { source: "qrc:/images/icon_copy.svg" }
            GmImageButton { source: "qrc:/images/icon_copy.svg"; checkable: true; checked: true }
            Row {
                GmImageButton { source: "qrc:/images/icon_SE_Level_down.svg"; leftVisible: true }
                GmImageButton { source: "qrc:/images/icon_SE_Level_up.svg"; rightVisible: true; checkable: true; checked: true }
            }
            GmImageButton { source: "qrc:/images/icon_back.svg"; rotationImage: 90; enabled: false }
            GmRadioButton { objectName: "radio on"; width: 110; text: "ON"; checked: true }
            GmRadioButton { width: 110; text: "OFF" }
            GmRadioButtonEx { buttonGroup: group }
            GmRadioButtonEx { buttonGroup: group; buttonEnable: false }
        }

        Row {
            spacing: 16
            GmOkCancelButton {}
            GmOkCancelButton { popupType: false }
            GmOkCancelButton { okName: "SAVE"; enableOk: false }
            GmOkCancelButton { visibleOk: false }
            GmOkCancelButton { smallType: true }
        }
    }

    ButtonGroup { id: group }

    TestCase {
        name: "ControlGallery"
        when: windowShown

        property var loaded: null

        function init() {
            loaded = Style.current
            // onValue is set from script, as a binding of that name would be
            // read as a signal handler.
            roundOn.onValue = true
            roundImageOn.onValue = true
        }

        function cleanup() {
            Style.current = loaded
        }

        function test_galleryInEachStyle_data() {
            return [{ tag: "qk10", style: qk10 }, { tag: "qk20", style: qk20 }, { tag: "collaboration", style: collab }]
        }

        function centreOf(name, dx, dy) {
            const item = findChild(page, name)
            verify(item, name)
            return item.mapToItem(page, dx === undefined ? item.width / 2 : dx,
                                  dy === undefined ? item.height / 2 : dy)
        }

        function test_galleryInEachStyle(data) {
            const style = createTemporaryObject(data.style, page)
            Style.current = style
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "control-gallery-" + data.tag) !== "")
            const shot = grabImage(page)
            const expected = [
                { at: centreOf("switch on", 10, 15), colour: style.switchOnBackColor },
                { at: centreOf("switch off", 44, 15), colour: style.switchOfBackColor },
                { at: centreOf("image on"), colour: style.venderColor },
                { at: centreOf("image off"), colour: "#999999" },
                { at: centreOf("round off", 33, 6), colour: style.btnBackColor },
                { at: centreOf("radio on", 12), colour: style.venderColor }
            ]
            for (const point of expected) {
                verify(Qt.colorEqual(shot.pixel(point.at.x, point.at.y), point.colour),
                       "(" + point.at.x + ", " + point.at.y + ") draws " + shot.pixel(point.at.x, point.at.y)
                       + ", not " + point.colour)
            }
            // What the display shows, not only what the scene graph draws.
            const track = expected[0]
            tryVerify(() => Qt.colorEqual(QKTestRig.serverPixel(page, track.at.x, track.at.y), track.colour),
                      5000, "the display shows " + QKTestRig.serverPixel(page, track.at.x, track.at.y))
        }
    }
}
