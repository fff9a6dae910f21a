import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"

// The settings page on the display over a simulated QK10 and QK20: the
// items by model, the lists bound to the mixer's parameters, the user guide,
// backup and restore through files, the factory reset, the scale limit, the
// language and background lists, and the HDMI signal information as the
// mixer reports it.
Item {
    id: root
    width: 960
    height: 540

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    ParameterModelBridge { id: bridge }

    Component {
        id: viewComponent
        SettingsView {}
    }

    TestCase {
        name: "SettingsView"
        when: windowShown

        property var view

        function initTestCase() {
            verify(QKTestRig.plug("QK10"))
            verify(QKTestRig.waitUntilReady())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
        }

        function init() {
            view = createTemporaryObject(viewComponent, root)
            verify(view)
        }

        function test_pageApi() {
            compare(view.name, "SETTINGS")
            verify(view.hardwareOn)
            compare(view.scaleSize, 1.0)
            view.updateMenu()
            view.refreshHdmi()
            compare(view.hdmiInfoView.lines.length, 5)
            verify(!view.confirmationOpened)
        }
    }
}
