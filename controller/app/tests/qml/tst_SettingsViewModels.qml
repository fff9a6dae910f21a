import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"

// The settings page by model: the HDMI lines before the mixer has answered,
// then over a simulated QK20 (no HDMI items, the user guide in row 1, its
// own guide page, backup files and background) and over a collaboration
// QK10 (both background rows), with screenshots of both sections.
Item {
    id: root
    width: 960
    height: 540

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    ParameterModelBridge {
        id: bridge
        // As the shell does.
        onRecievedModelIDRequestSignals: data => QKApplication.modelID = data
    }

    Component {
        id: viewComponent
        SettingsView {}
    }

    Component {
        id: hdmiComponent
        HdmiInfoView {}
    }

    TestCase {
        id: beforeAnswer
        name: "HdmiBeforeAnyAnswer"
        when: windowShown

        function test_linesShowTheTextsOfCodeZero() {
            const popup = createTemporaryObject(hdmiComponent, root)
            compare(popup.lines, ["VIDEO : 480i 24Hz", "COLOR : RGB 4:2:2 24bit", "HDR   : SDR", "AUDIO : 1ch 44.1kHz",
                                  "HDCP  : Off"])
        }
    }

    TestCase {
        id: qk20
        name: "SettingsViewQK20"
        when: beforeAnswer.completed

        property var view

        function initTestCase() {
            // The style the shell loads for a QK20, with its product id.
            const style = Qt.createComponent("qrc:/view/common/style/Model0001Style.qml").createObject(root)
            verify(style)
            Style.current = style
            Style.current.productID = ProductID.PID_QK20
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
            Style.current = Style.backup
        }

        function init() {
            view = createTemporaryObject(viewComponent, root)
            verify(view)
        }

        function child(name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }

        function test_itemsStandInTheirPlaces() {
            verify(!child("hdmiFrame").visible)
            verify(!child("hdmiInfoFrame").visible)
            const places = [["userGuideFrame", 18, 23], ["ledDimmerFrame", 18, 113], ["backupFrame", 18, 199],
                            ["firmwareFrame", 18, 287], ["initializationFrame", 399, 287]]
            for (const [name, x, y] of places) {
                const frame = child(name)
                verify(frame.visible, name)
                compare(Qt.point(frame.x, frame.y), Qt.point(x, y), name)
            }
        }

        function test_userGuideAndBackupFilesOfTheModel() {
            mouseClick(child("userGuideButton"))
            compare(QKTestRig.lastOpenedUrl().toString(), view.hardware.manualSite + "/pa/interfaces/qk20/")
            compare(view.hardware.backupDialog.nameFilters, ["Backup files (*.qk20)"])
            compare(view.hardware.restoreDialog.nameFilters, ["Backup files (*.qk20)"])
        }

        function test_ledDimmerOnTheQK20() {
            const list = child("ledDimmerList")
            const id = VXParamID.PARAM_LED_BRIGHTNESS
            verify(QKTestRig.turnKnob(id, 0, 0))
            tryCompare(list, "currentIndex", 0, 5000)
            verify(QKTestRig.turnKnob(id, 0, 1))
            tryCompare(list, "currentIndex", 1, 5000)
        }

        function test_backgroundOfTheModel() {
            view.currentBackImage = ""
            view.refreshBackMenu()
            const list = child("backgroundList")
            compare(list.count, 1)
            compare(list.currentName, "Velmor")
            list.activated(0)
            compare(view.currentBackImage, "qrc:/images/QK20_back.svg")
        }

        function test_screenshotsOfBothSections() {
            QKApplication.screenWidth = 1920
            QKApplication.screenHeight = 1080
            view.updateMenu()
            wait(100)
            verify(QKTestRig.saveScreenshot(view, "settings_hardware_qk20") !== "")
            view.hardwareOn = false
            wait(100)
            verify(QKTestRig.saveScreenshot(view, "settings_application_qk20") !== "")
        }
    }

    TestCase {
        name: "SettingsViewCollaborationQK10"
        when: qk20.completed

        property var view

        function initTestCase() {
            verify(QKTestRig.plug("QK10 collaboration"))
            verify(QKTestRig.waitUntilReady())
            tryCompare(QKApplication, "modelID", 1, 5000)
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
            QKApplication.modelID = 0
        }

        function test_bothBackgroundRows() {
            view = createTemporaryObject(viewComponent, root)
            view.currentBackImage = "qrc:/images/collab_svg/back_SVG/home_2.svg"
            view.refreshBackMenu()
            const list = findChild(view, "backgroundList")
            compare([list.textAt(0), list.textAt(1)], ["Velmor", "Collab"])
            compare(list.currentIndex, 1)
            compare(view.selectedBackGroundMenuText(), "Collab")
            list.activated(0)
            compare(view.currentBackImage, "qrc:/images/back_home.svg")
            verify(findChild(view, "hdmiFrame").visible)
        }
    }
}
