import QtQuick
import QtTest
import QtWebSockets
import vxframework 1.0
import qktest 1.0
import "qrc:/"
import "qrc:/QKApplication"

// A test case over a new Stream Deck assistant, with the mixer of `mixer`
// plugged (none when empty) and announced as `model`, and a plug-in client
// registered on it: each test sends the plug-in's messages and reads both
// what comes back and what the mixer received.
TestCase {
    id: testCase

    property string mixer: ""
    property int model: 0
    property var assistant: null
    property var plugin: null
    property int receivedBefore: 0

    when: windowShown
    width: 100
    height: 100

    Component {
        id: assistantComponent
        StreamDeckAssistant {}
    }

    Component {
        id: pluginComponent
        StreamDeckPlugin {}
    }

    // Reads the values as the bridge holds them; made once the mixer's
    // bridge is there.
    Component {
        id: probeComponent
        VXParameterAccessor {
            channelNo: 0
        }
    }
    property var probe: null

    function initTestCase() {
        if (mixer !== "") {
            verify(QKTestRig.plug(mixer))
            verify(QKTestRig.waitUntilReady())
        }
    }

    function cleanupTestCase() {
        if (mixer !== "")
            QKTestRig.unplug()
    }

    function init() {
        QKApplication.blockAllCommand = false
        for (const list of ["micSettingsPresetList", "micFxVoicePresetList", "gameVenderPresetList",
                            "gameUserPresetList", "hpVenderPresetList", "hpUserPresetList"])
            QKApplication[list] = undefined
        for (const preset of ["micSettingsCurrentPreset", "micEffectVo1CurrentPreset", "gameFxCurrentPreset",
                              "gameFxEffect1Preset", "gameFxEffect2Preset", "gameFxEffect3Preset",
                              "hpMonitorCurrentPreset"])
            QKApplication[preset] = ""
        probe = createTemporaryObject(probeComponent, testCase)
        assistant = createTemporaryObject(assistantComponent, testCase)
        assistant.sendModel(model)
        plugin = connectPlugin()
        plugin.sendJson({ event: "registerPlugin" })
        tryVerify(() => plugin.messages.length >= 2, 5000, "refreshed")
        settle(plugin)
        plugin.take()
        markReceived()
    }

    function connectPlugin() {
        const client = createTemporaryObject(pluginComponent, testCase)
        client.open(assistant)
        tryCompare(client, "status", WebSocket.Open, 5000, "connected to the server")
        return client
    }

    // Until no message has come for 250 ms.
    function settle(client) {
        let count = -1
        while (count !== client.messages.length) {
            count = client.messages.length
            wait(250)
        }
    }

    function action(name) {
        return assistant.actionPrefix + name
    }

    function send(event, name, payload) {
        plugin.sendJson({ event: event, action: action(name), payload: payload })
    }

    // The messages taken from the client as [event, action name, payload].
    function takeReplies(client) {
        return (client || plugin).take().map(message => [
            message.event, String(message.action).replace(assistant.actionPrefix, ""),
            message.event === "setBusy" ? message.isBusy : message.payload])
    }

    // Each reply once: a write is announced both as made and as stored.
    function distinct(replies) {
        const texts = replies.map(reply => JSON.stringify(reply))
        return replies.filter((reply, index) => texts.indexOf(texts[index]) === index)
    }

    // The value as the bridge holds it.
    function value(id) {
        probe.paramID = id
        return probe.value()
    }

    function range(id) {
        probe.paramID = id
        return [probe.minimum(), probe.maximuim()]
    }

    function displayText(id) {
        probe.paramID = id
        return probe.value(VXParameterAccessor.STRING)
    }

    // Set on the mixer itself, as by its own knobs, and mirrored here.
    function setOnMixer(id, wanted) {
        if (value(id) === wanted)
            return
        verify(QKTestRig.turnKnob(id, 0, wanted), "the mixer has " + id)
        tryVerify(() => value(id) === wanted, 5000, "the bridge follows the mixer")
    }

    function markReceived() {
        receivedBefore = QKTestRig.received().length
    }

    // The parameters the mixer was told since the mark, as [id, value].
    function writes() {
        return QKTestRig.received().slice(receivedBefore)
                .filter(request => request.kind === QKTestRig.SetParameter)
                .map(request => [request.id, request.value])
    }

    // The preconditions' own messages and writes left behind.
    function startRow() {
        settle(plugin)
        plugin.take()
        markReceived()
    }
}
