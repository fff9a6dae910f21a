import QtQuick
import QtTest
import qktest 1.0
import vxframework 1.0
import QtWebSockets
import "qrc:/QKApplication"

// A test case over the real shell: each test gets a new main window made
// from qrc:/main.qml, and the mixer it plugged is unplugged afterwards.
TestCase {
    id: testCase

    property var shell: null
    readonly property Item host: testCase
    readonly property alias plugin: plugin

    when: windowShown
    width: 100
    height: 100

    // Each file starts as the application's first start, also after other
    // files in the same process, with the factory presets the installer
    // puts beside the application.
    function initTestCase() {
        QKTestRig.clearSettings()
        verify(QKTestRig.installFactoryPresets())
    }

    function init() {
        QKApplication.modelID = 0
        QKApplication.blockAllCommand = false
        const component = Qt.createComponent("qrc:/main.qml")
        verify(component.status === Component.Ready, component.errorString())
        shell = component.createObject(null)
        verify(shell !== null)
        verify(waitForRendering(shell.contentItem))
        shell.requestActivate()
        tryVerify(() => shell.active, 5000, "the shell holds the keyboard")
    }

    function cleanup() {
        plugin.active = false
        plugin.messages = []
        QKTestRig.unplug()
        if (shell !== null)
            shell.destroy()
        shell = null
        wait(0)
    }

    // The mixer plugged and bound, its model id answered and the splash
    // over; the firmware offer that a newer built-in file makes at the end
    // of the splash is closed unless the test asks to keep it.
    function connect(mixer, options) {
        verify(QKTestRig.plug(mixer))
        verify(QKTestRig.waitUntilReady())
        tryVerify(() => shell.instanceValid, 10000, "bound")
        tryVerify(() => shell.streamDeck !== null && shell.streamDeck.modelType !== 0, 10000, "model id answered")
        tryVerify(() => !shell.splashView.timerOn.running, 10000, "splash over")
        tryVerify(() => !shell.notConnectedView.visible, 10000, "not-connected view gone")
        if (options === undefined || !options.keepFirmwareView)
            shell.firmwareUpdateView.close()
    }

    // The operation guide over the pages.
    function guideView() {
        const content = shell.guideButton.parent
        for (let i = 0; i < content.children.length; ++i) {
            if (content.children[i].layers !== undefined)
                return content.children[i]
        }
        return null
    }

    // The guide that a page's first showing opens, switched off and gone.
    function hideGuide() {
        shell.guideButton.checked = false
        tryVerify(() => !guideView().visible, 5000, "the guide gone")
    }

    // The Stream Deck plug-in connected to the shell's server and
    // registered, its first messages taken.
    function registerPlugin() {
        plugin.open(shell.streamDeck)
        tryCompare(plugin, "status", WebSocket.Open, 5000)
        plugin.sendJson({ event: "registerPlugin" })
        tryVerify(() => shell.streamDeck.isConnected, 5000, "registered")
        tryVerify(() => plugin.messages.length > 0, 5000, "refreshed")
        wait(200)
        plugin.take()
    }

    // How often the mixer was asked for its changed-since-stored flags.
    function dirtyQueries() {
        return QKTestRig.received().filter(request => request.kind === QKTestRig.GetParameter
                                           && request.id === VXParamID.PARAM_DIRTY_FLAG_MIC).length
    }

    StreamDeckPlugin {
        id: plugin
    }
}
