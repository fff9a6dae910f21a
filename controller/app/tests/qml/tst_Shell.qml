import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/style"

// The real shell (qrc:/main.qml) on the display over a simulated mixer.
Item {
    id: host

    property var shell: null

    TestCase {
        name: "Shell"
        when: windowShown

        function init() {
            const component = Qt.createComponent("qrc:/main.qml")
            verify(component.status === Component.Ready, component.errorString())
            host.shell = component.createObject(null)
            verify(host.shell !== null)
        }

        function cleanup() {
            QKTestRig.unplug()
            host.shell.destroy()
            host.shell = null
        }

        function test_loads() {
            verify(QKTestRig.plug("QK10"))
            verify(QKTestRig.waitUntilReady())
            tryVerify(() => host.shell.instanceValid, 10000)
            tryVerify(() => host.shell.splashCompleted, 10000)
        }
    }
}
