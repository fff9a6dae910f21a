import QtQuick
import QtTest
import QtWebSockets
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/"
import "qrc:/QKApplication"

// The Stream Deck connection over a real WebSocket on the local host: the
// registration with and without a mixer, the full refresh in its order, the
// preset lists and keys, the shared presets, and what the parser drops.
Item {
    id: root

    function presetList(names) {
        return names.map(name => ({ key: name }))
    }

    // Each message as "event action label" in the order sent.
    function describe(messages, prefix) {
        return messages.map(message => {
            const payload = message.payload || {}
            const label = payload.effect || payload.channel || payload.output || ""
            return [message.event, String(message.action || "").replace(prefix, ""), label].join(" ").trim()
        })
    }

    StreamDeckTestCase {
        name: "StreamDeckWithoutMixer"

        function init() {
            // The plug-in registers in the tests themselves.
            QKApplication.blockAllCommand = false
            assistant = createTemporaryObject(assistantComponentWithoutMixer, root)
            plugin = connectPlugin()
        }

        Component {
            id: assistantComponentWithoutMixer
            StreamDeckAssistant {}
        }

        function test_registeringWithoutAMixerAnnouncesNoModel() {
            plugin.sendJson({ event: "registerPlugin" })
            tryVerify(() => plugin.messages.length >= 2, 5000)
            settle(plugin)
            compare(plugin.messages, [{ event: "connected", payload: { isConnected: true } },
                                      { event: "setModel", payload: { value: 0 } }])
            verify(assistant.isConnected)
        }

        // Where the server listens is stored, and only on the local host.
        function test_theServerListensOnTheStoredPort() {
            verify(assistant.server.listening)
            compare(assistant.server.host, "127.0.0.1")
            verify(assistant.server.port > 0 && assistant.server.port <= 65535)
            const settings = Qt.createQmlObject('import Qt.labs.settings; Settings { property real sdPort }', root)
            compare(settings.sdPort, assistant.server.port)
            settings.destroy()
        }

        // Before it registers, the plug-in is told nothing.
        function test_nothingGoesOutBeforeTheRegistration() {
            plugin.sendJson({ event: "getSettings", action: action("mainout"), payload: {} })
            assistant.sendModel(2)
            assistant.sendBusy(true)
            settle(plugin)
            compare(plugin.messages, [])
        }

        function test_modelAndBusyAnnouncements() {
            plugin.sendJson({ event: "registerPlugin" })
            tryVerify(() => plugin.messages.length >= 2, 5000)
            settle(plugin)
            plugin.take()
            assistant.sendBusy(true)
            assistant.sendModel(0)
            assistant.sendBusy(false)
            tryVerify(() => plugin.messages.length >= 3, 5000)
            compare(plugin.messages, [{ event: "setBusy", isBusy: true }, { event: "setModel", payload: { value: 0 } },
                                      { event: "setBusy", isBusy: false }])
        }

        // The plug-in reporting its Stream Deck devices.
        function test_registerDevice() {
            plugin.sendJson({ event: "registerPlugin" })
            tryVerify(() => assistant.isConnected, 5000)
            plugin.sendJson({ event: "registerDevice", payload: { isConnected: false } })
            tryVerify(() => !assistant.isConnected, 5000)
            verify(!QKApplication.streamDeckConnected)
            plugin.sendJson({ event: "registerDevice", payload: { isConnected: "yes" } })
            plugin.sendJson({ event: "registerDevice", payload: { isConnected: true } })
            tryVerify(() => assistant.isConnected, 5000)
            verify(QKApplication.streamDeckConnected)
        }
    }

    StreamDeckTestCase {
        id: qk10
        name: "StreamDeckQK10"
        mixer: "QK10"
        model: 1

        function test_theRefreshOrder() {
            QKApplication.micSettingsPresetList = root.presetList(["Flat", "Warm"])
            QKApplication.micFxVoicePresetList = root.presetList(["Robot", "Custom 2"])
            QKApplication.gameVenderPresetList = root.presetList(["FPS", "RPG"])
            QKApplication.hpVenderPresetList = root.presetList(["Music"])
            QKApplication.hpUserPresetList = root.presetList(["Mine"])
            QKApplication.micSettingsCurrentPreset = "Warm"
            QKApplication.micEffectVo1CurrentPreset = "Robot"
            QKApplication.hpMonitorCurrentPreset = "Music"
            setOnMixer(VXParamID.PARAM_GAME_EFFECT_ONFB, 1)
            setOnMixer(VXParamID.PARAM_MONITOR_SELECT, 0)
            QKApplication.gameFxCurrentPreset = "RPG"
            startRow()
            plugin.sendJson({ event: "registerPlugin" })
            tryVerify(() => plugin.messages.length > 40, 5000)
            settle(plugin)
            const messages = plugin.take()
            compare(root.describe(messages, assistant.actionPrefix), [
                "connected", "setModel",
                "setList inputfxpreset EQ", "setList micfxpreset Voice Changer 1", "setList gamefxpreset", "setList hpmonfxpreset",
                "setSettings inputfxpreset EQ", "setSettings micfxpreset Voice Changer 1",
                "setSettings gamefxpreset Game Effect 2", "setSettings hpmonfxpreset",
                "setSettings inputfxonoff Gate", "setSettings inputfxonoff Comp", "setSettings inputfxonoff EQ",
                "setSettings inputfxonoff Limiter", "setSettings micfxonoff Voice Changer 1",
                "setSettings micfxonoff Voice Changer 2", "setSettings hpmonfxonoff",
                "setSettings gamefxonoff Game Effect 2", "setSettings panelmicmute",
                "setSettings mxchmuteonoff Mic", "setSettings mxchmuteonoff Voice", "setSettings mxchmuteonoff Game",
                "setSettings mxchknoblink Mic", "setSettings mxchknoblink Voice", "setSettings mxchknoblink Game",
                "setSettings mxchfxonoff Voice", "setSettings mxchfxonoff Game", "setSettings mxmononoff",
                "setSettings mainout Headphone", "setSettings inputfxlevelenc Gate", "setSettings inputfxlevelenc Comp",
                "setSettings inputfxlevelenc Limiter", "setSettings mxchvolenc Mic", "setSettings mxchvolenc Voice",
                "setSettings mxchvolenc Game", "setSettings micmonvolenc", "setSettings mainoutvolenc Speaker",
                "setSettings mainoutvolenc Headphone", "setSettings settingsled", "setSettings topcmute Voice",
                "setSettings topcmute Streaming", "setSettings panelmicmute"
            ])
            compare(messages[2].payload, { effect: "EQ", preset: ["Flat", "Warm"] })
            compare(messages[3].payload, { effect: "Voice Changer 1", preset: ["Robot", "Custom 2"] })
            compare(messages[4].payload, { vendor: ["FPS", "RPG"] })
            compare(messages[5].payload, { vendor: ["Music"], user: ["Mine"] })
            compare(messages[8].payload, { effect: "Game Effect 2", preset: "RPG" })
            compare(messages[9].payload, { preset: "Music" })
            compare(writes(), [])
        }

        // Unsorted text, other shapes of JSON, unknown events, actions,
        // prefixes and payloads: all dropped, the connection still serves.
        function test_whatTheParserDrops_data() {
            const prefix = GmUtility.makerPrefix() + ".qk."
            return [
                { tag: "not JSON", text: "buttonUp inputfxonoff" },
                { tag: "cut short", text: '{"event": "buttonUp", "action": "' + prefix + 'inputfxonoff"' },
                { tag: "a list", text: JSON.stringify([{ event: "registerPlugin" }]) },
                { tag: "a string", text: JSON.stringify("registerPlugin") },
                { tag: "null", text: "null" },
                { tag: "a number", text: "42" },
                { tag: "no event", text: JSON.stringify({ action: prefix + "inputfxonoff", payload: { effect: "Gate" } }) },
                { tag: "unknown event", text: JSON.stringify({ event: "keyDown", action: prefix + "inputfxonoff",
                                                               payload: { effect: "Gate" } }) },
                { tag: "unknown action", text: JSON.stringify({ event: "buttonUp", action: prefix + "reverb",
                                                                payload: {} }) },
                { tag: "another maker", text: JSON.stringify({ event: "buttonUp", action: "com.other.qk.inputfxonoff",
                                                               payload: { effect: "Gate" } }) },
                { tag: "action not a text", text: JSON.stringify({ event: "buttonUp", action: 7, payload: {} }) },
                { tag: "payload not an object", text: JSON.stringify({ event: "buttonUp", action: prefix + "mainout",
                                                                       payload: "Speaker" }) },
                { tag: "unknown key", text: JSON.stringify({ event: "buttonUp", action: prefix + "inputfxonoff",
                                                             payload: { effects: "Gate" } }) },
                { tag: "inherited name", text: JSON.stringify({ event: "buttonUp", action: prefix + "constructor",
                                                                payload: {} }) },
                { tag: "inherited effect", text: JSON.stringify({ event: "buttonUp", action: prefix + "inputfxonoff",
                                                                  payload: { effect: "toString" } }) }
            ]
        }

        function test_whatTheParserDrops(data) {
            plugin.sendTextMessage(data.text)
            settle(plugin)
            compare(plugin.take(), [])
            compare(writes(), [])
            send("getSettings", "mainout", {})
            tryVerify(() => plugin.messages.length > 0, 5000, "still served")
        }

        // While busy every command is dropped, not kept for later.
        function test_commandsWhileBusyAreDropped() {
            const gate = VXParamID.PARAM_MIC_GATE_ONF
            setOnMixer(gate, 0)
            startRow()
            QKApplication.blockAllCommand = true
            send("buttonUp", "inputfxonoff", { effect: "Gate" })
            send("getSettings", "inputfxonoff", { effect: "Gate" })
            plugin.sendJson({ event: "registerPlugin" })
            settle(plugin)
            QKApplication.blockAllCommand = false
            settle(plugin)
            compare(plugin.take(), [])
            compare(writes(), [])
            compare(value(gate), 0)
            send("buttonUp", "inputfxonoff", { effect: "Gate" })
            tryVerify(() => writes().length > 0, 5000)
            compare(writes(), [[gate, 1]])
        }

        // The client that spoke last is the one answered.
        function test_aSecondClientTakesOver() {
            const second = connectPlugin()
            second.sendJson({ event: "getSettings", action: action("mainout"), payload: {} })
            tryVerify(() => second.messages.length > 0, 5000)
            settle(second)
            compare(takeReplies(second).map(reply => reply[1]), ["mainout"])
            compare(plugin.messages, [])
            const mute = VXParamID.PARAM_STREAMING_GAME_MUTE
            setOnMixer(mute, 1)
            settle(second)
            compare(takeReplies(second), [["setSettings", "mxchmuteonoff", { channel: "Game", value: true }]])
            compare(plugin.messages, [])
            plugin.sendJson({ event: "getSettings", action: action("settingsled"), payload: {} })
            tryVerify(() => plugin.messages.length > 0, 5000)
            settle(plugin)
            compare(takeReplies().map(reply => reply[1]), ["settingsled"])
            compare(second.messages, [])
        }

        // A new EQ preset becomes current; the current one switches the EQ.
        function test_microphoneEqPresetKey() {
            const eq = VXParamID.PARAM_MIC_EQ_ONF
            QKApplication.micSettingsPresetList = root.presetList(["Flat", "Warm"])
            QKApplication.micSettingsCurrentPreset = "Flat"
            setOnMixer(eq, 0)
            startRow()
            send("buttonUp", "inputfxpreset", { effect: "EQ", preset: "Warm" })
            tryVerify(() => QKApplication.micSettingsCurrentPreset === "Warm", 5000)
            settle(plugin)
            // Told once, though made current through the shared state.
            compare(takeReplies(), [["setSettings", "inputfxpreset", { effect: "EQ", preset: "Warm" }]])
            compare(writes(), [])
            send("buttonUp", "inputfxpreset", { effect: "EQ", preset: "Warm" })
            tryVerify(() => writes().length > 0, 5000)
            compare(writes(), [[eq, 1]])
            settle(plugin)
            plugin.take()
            send("getSettings", "inputfxpreset", { effect: "EQ" })
            send("getlist", "inputfxpreset", { effect: "EQ" })
            tryVerify(() => plugin.messages.length >= 2, 5000)
            compare(takeReplies(), [["setSettings", "inputfxpreset", { effect: "EQ", preset: "Warm" }],
                                    ["setList", "inputfxpreset", { effect: "EQ", preset: ["Flat", "Warm"] }]])
        }

        function test_headphonePresetKey() {
            const eq = VXParamID.PARAM_MONITOR_EQ_ONF
            QKApplication.hpVenderPresetList = root.presetList(["Music", "Movie"])
            QKApplication.hpMonitorCurrentPreset = "Music"
            setOnMixer(eq, 1)
            startRow()
            send("buttonUp", "hpmonfxpreset", { preset: "Movie" })
            tryVerify(() => QKApplication.hpMonitorCurrentPreset === "Movie", 5000)
            send("buttonUp", "hpmonfxpreset", { preset: "Movie" })
            tryVerify(() => writes().length > 0, 5000)
            compare(writes(), [[eq, 0]])
            settle(plugin)
            const replies = takeReplies()
            compare(replies.filter(reply => reply[1] === "hpmonfxpreset"),
                    [["setSettings", "hpmonfxpreset", { preset: "Movie" }]])
            compare(distinct(replies), [["setSettings", "hpmonfxpreset", { preset: "Movie" }],
                                        ["setSettings", "hpmonfxonoff", { value: false }]])
            send("getlist", "hpmonfxpreset", {})
            tryVerify(() => plugin.messages.length > 0, 5000)
            compare(takeReplies(), [["setList", "hpmonfxpreset", { vendor: ["Music", "Movie"] }]])
        }

        // Pressed while off, a voice preset becomes current and switches voice
        // changer 1 on, the release leaving it; released unmarked, the current
        // preset switches it off and another becomes current.
        function test_voicePresetKey() {
            const vc1 = VXParamID.PARAM_PRESET_VOICE_ONF1
            QKApplication.micEffectVo1CurrentPreset = "Robot"
            setOnMixer(vc1, 0)
            startRow()
            const key = { effect: "Voice Changer 1", preset: "Monster" }
            send("buttonDown", "micfxpreset", key)
            send("buttonUp", "micfxpreset", key)
            tryVerify(() => writes().length > 0, 5000)
            settle(plugin)
            compare(writes(), [[vc1, 1]])
            compare(QKApplication.micEffectVo1CurrentPreset, "Monster")
            send("buttonDown", "micfxpreset", { effect: "Voice Changer 1", preset: "Robot" })
            send("buttonUp", "micfxpreset", { effect: "Voice Changer 1", preset: "Robot" })
            tryVerify(() => QKApplication.micEffectVo1CurrentPreset === "Robot", 5000)
            settle(plugin)
            compare(writes(), [[vc1, 1]])
            send("buttonDown", "micfxpreset", { effect: "Voice Changer 1", preset: "Robot" })
            send("buttonUp", "micfxpreset", { effect: "Voice Changer 1", preset: "Robot" })
            tryVerify(() => writes().length > 1, 5000)
            compare(writes(), [[vc1, 1], [vc1, 0]])
            compare(QKApplication.micEffectVo1CurrentPreset, "Robot")
        }

        // The game preset announced follows the slot that is on; with none
        // on the selection is "Off" and the current preset forgotten.
        function test_gamePresetAnnouncements() {
            const a = VXParamID.PARAM_GAME_EFFECT_ONFA
            setOnMixer(a, 0)
            setOnMixer(VXParamID.PARAM_GAME_EFFECT_ONFB, 0)
            setOnMixer(VXParamID.PARAM_GAME_EFFECT_ONFC, 0)
            QKApplication.gameFxEffect1Preset = "FPS"
            startRow()
            verify(QKTestRig.turnKnob(a, 0, 1))
            tryVerify(() => plugin.messages.length > 0, 5000)
            settle(plugin)
            compare(distinct(takeReplies()), [["setSettings", "gamefxonoff", { effect: "Game Effect 1" }]])
            QKApplication.gameFxCurrentPreset = "RPG"
            QKApplication.gameFxCurrentPreset = ""
            tryVerify(() => QKApplication.gameFxCurrentPreset === "FPS", 5000, "taken from effect 1")
            settle(plugin)
            compare(distinct(takeReplies()), [["setSettings", "gamefxpreset", { effect: "Game Effect 1", preset: "RPG" }],
                                              ["setSettings", "gamefxpreset", { effect: "Game Effect 1", preset: "FPS" }]])
            verify(QKTestRig.turnKnob(a, 0, 0))
            tryVerify(() => QKApplication.gameFxCurrentPreset === "", 5000, "forgotten")
            settle(plugin)
            compare(distinct(takeReplies()), [["setSettings", "gamefxonoff", { effect: "Off" }]])
            QKApplication.gameFxEffect2Preset = "Racing"
            send("getSettings", "gamefxpreset", { effect: "Game Effect 2" })
            tryVerify(() => plugin.messages.length >= 2, 5000)
            compare(takeReplies(), [["setSettings", "gamefxpreset", { effect: "Game Effect 2", preset: "Racing" }],
                                    ["setSettings", "gamefxpreset", { effect: "Game Effect 2", preset: "Racing" }]])
        }

        // A changed list is sent again; an empty one is not sent.
        function test_changedListsAreResent() {
            QKApplication.gameUserPresetList = root.presetList(["Mine"])
            tryVerify(() => plugin.messages.length > 0, 5000)
            compare(takeReplies(), [["setList", "gamefxpreset", { vendor: [], user: ["Mine"] }]])
            QKApplication.gameVenderPresetList = root.presetList(["FPS"])
            tryVerify(() => plugin.messages.length > 0, 5000)
            compare(takeReplies(), [["setList", "gamefxpreset", { vendor: ["FPS"], user: ["Mine"] }]])
            QKApplication.micSettingsPresetList = []
            settle(plugin)
            compare(plugin.messages, [])
        }
    }

    StreamDeckTestCase {
        name: "StreamDeckQK20"
        mixer: "QK20"
        model: 2

        // The QK20 has one custom voice.
        function test_theVoiceListLeavesOutTheSecondCustomVoice() {
            QKApplication.micFxVoicePresetList = root.presetList(["Robot", "Custom 1", "Custom 2"])
            tryVerify(() => plugin.messages.length > 0, 5000)
            compare(takeReplies(), [["setList", "micfxpreset", { effect: "Voice Changer 1",
                                                                 preset: ["Robot", "Custom 1"] }]])
        }

        // Voice changer 2 is the QK10's: not mirrored here.
        function test_voiceChanger2IsNotMirrored() {
            const vc2 = VXParamID.PARAM_PRESET_VOICE_ONF2
            const before = value(vc2)
            verify(QKTestRig.turnKnob(vc2, 0, before === 0 ? 1 : 0))
            tryVerify(() => value(vc2) !== before, 5000)
            settle(plugin)
            compare(takeReplies().filter(reply => reply[2].effect === "Voice Changer 2"), [])
        }
    }
}
