import QtQuick
import QtWebSockets
import Qt.labs.settings
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/UserGuide.js" as UserGuide

// The Stream Deck plug-in's server on the local host: the plug-in's keys and
// dials switch effects, pick presets and change levels through the
// parameter accessors and the shared state, and every state the keys show
// is mirrored back to the client that spoke last, once the plug-in has
// registered. Everything coming in is outside data: anything not understood
// is dropped.
Item {
    id: assistant

    // The plug-in has registered.
    property bool isConnected: false
    // 0 none, 1 QK10, 2 QK20, 3 QK10 collaboration, 4 QK20 collaboration.
    property int modelType: 0
    property int pcMuteVoiceVal: 0
    property int pcMuteStreamVal: 0
    // The socket that sent the last text message; the only one spoken to.
    property var wsClient: null
    // The WebSocketServer listening now.
    property QtObject server: null
    // How long a port waits for the plug-in before the next one is tried.
    property int portRetryInterval: 5000

    // A key press tied to its release: the release undoes only what the
    // press did not switch on.
    property bool micFxOnOffMarked: false
    property bool micFxPresetMarked: false
    property bool gameFxOnOffMarked: false
    property bool gameFxPresetMarked: false
    property bool panelMicMuteMarked: false

    readonly property bool qk10: modelType === 1 || modelType === 3
    readonly property string actionPrefix: GmUtility.makerPrefix() + ".qk."
    // Without the plug-in the port moves on, but only through the first port
    // the server obtained and the 16 above it, so an unanswered server never
    // wanders off the port range.
    readonly property int portWindow: 16
    property int firstPort: 0
    property bool messageReceived: false
    property bool speakerSelected: false
    // Only then are states worth building into messages.
    readonly property bool speaking: isConnected && wsClient !== null
    property bool echoHeld: false
    property bool registering: false
    // The game effect selection last told, -1 before the first.
    property int sentGameFxSelection: -1

    // ---- Sending ----

    function send(message) {
        if (!isConnected || wsClient === null || wsClient.status !== WebSocket.Open)
            return
        wsClient.sendTextMessage(JSON.stringify(message))
    }

    function sendSettings(name, payload) {
        send({ event: "setSettings", action: actionPrefix + name, payload: payload })
    }

    function named(key, name, payload) {
        const result = {}
        if (name !== "")
            result[key] = name
        return Object.assign(result, payload)
    }

    function isOn(accessor) {
        return accessor.value() !== 0
    }

    function sendOnOff(name, effect, accessor) {
        sendSettings(name, named("effect", effect, { value: isOn(accessor) }))
    }

    function sendChannel(name, channel, accessor) {
        sendSettings(name, named("channel", channel, { value: isOn(accessor) }))
    }

    function sendPreset(name, effect, preset) {
        if (preset !== "")
            sendSettings(name, named("effect", effect, { preset: preset }))
    }

    function levelKey(name) {
        if (name === "Speaker" || name === "Headphone")
            return "output"
        if (name === "Mic" || name === "Voice" || name === "Game")
            return "channel"
        return "effect"
    }

    // Gate, compressor and limiter show their raw value; the others their
    // display text and a share of the range, which a level without a range
    // cannot give.
    function sendLevel(name, label, accessor, raw) {
        const value = accessor.value()
        let payload
        if (raw) {
            payload = { valtxt: String(value), value: value }
        } else {
            const maximum = accessor.maximuim()
            if (maximum === 0)
                return
            payload = { valtxt: accessor.value(VXParameterAccessor.STRING) + " dB",
                        value: Math.round(100 * value / maximum) }
        }
        sendSettings(name, named(levelKey(label), label, payload))
    }

    function sendMainOutput() {
        sendSettings("mainout", { output: speakerSelected ? "Speaker" : "Headphone" })
    }

    function sendMainVolume() {
        sendLevel("mainoutvolenc", speakerSelected ? "Speaker" : "Headphone", mainVolume, false)
    }

    function sendLed() {
        sendSettings("settingsled", { value: isOn(ledBrightness) ? "High" : "Low" })
    }

    function sendPanelMicMute() {
        sendSettings("panelmicmute", { value: isOn(micMute) })
    }

    // What the plug-in is told is what the connection last knew, so a
    // mixer that went away while muted still counts as muted.
    function sendToPcMute(output, value) {
        if (output === "Voice")
            pcMuteVoiceVal = value
        else
            pcMuteStreamVal = value
        sendSettings("topcmute", { output: output, value: value !== 0 })
    }

    function firstGameEffectOn() {
        const index = [gameFxA, gameFxB, gameFxC].findIndex(isOn)
        return index + 1
    }

    // An empty current preset is announced again at the next selection.
    function sendGameFxSelection() {
        const effect = firstGameEffectOn()
        sentGameFxSelection = effect
        if (effect === 0) {
            sendSettings("gamefxonoff", { effect: "Off" })
            QKApplication.gameFxCurrentPreset = ""
        } else {
            sendSettings("gamefxonoff", { effect: "Game Effect " + effect })
        }
    }

    // Switching one effect on switches the one that was on off: two
    // changes, one new selection.
    function mirrorGameFxSelection() {
        if (firstGameEffectOn() !== sentGameFxSelection)
            sendGameFxSelection()
    }

    function sendGameFxCurrentPreset() {
        const effect = firstGameEffectOn()
        if (effect === 0)
            return
        if (effect === 1 && QKApplication.gameFxCurrentPreset === "" && QKApplication.gameFxEffect1Preset !== "") {
            // Announced by the change itself.
            QKApplication.gameFxCurrentPreset = QKApplication.gameFxEffect1Preset
            return
        }
        sendPreset("gamefxpreset", "Game Effect " + effect, QKApplication.gameFxCurrentPreset)
    }

    function gameFxEffectPreset(effect) {
        return [QKApplication.gameFxEffect1Preset, QKApplication.gameFxEffect2Preset,
                QKApplication.gameFxEffect3Preset][effect - 1]
    }

    function presetNames(list) {
        if (!Array.isArray(list))
            return []
        return list.map(entry => entry !== null && typeof entry === "object" ? String(entry.key) : "")
                   .filter(name => name !== "")
    }

    function sendList(name, payload) {
        send({ event: "setList", action: actionPrefix + name, payload: payload })
    }

    function sendEffectList(name, effect, names) {
        if (names.length > 0)
            sendList(name, { effect: effect, preset: names })
    }

    function sendVendorUserList(name, vendorList, userList) {
        const vendor = presetNames(vendorList)
        const user = presetNames(userList)
        if (vendor.length === 0 && user.length === 0)
            return
        const payload = { vendor: vendor }
        if (user.length > 0)
            payload.user = user
        sendList(name, payload)
    }

    function sendMicSettingsList() {
        sendEffectList("inputfxpreset", "EQ", presetNames(QKApplication.micSettingsPresetList))
    }

    // The QK20 has no second custom voice.
    function sendMicFxList() {
        const names = presetNames(QKApplication.micFxVoicePresetList)
        sendEffectList("micfxpreset", "Voice Changer 1", qk10 ? names : names.filter(name => name !== "Custom 2"))
    }

    function sendGameFxList() {
        sendVendorUserList("gamefxpreset", QKApplication.gameVenderPresetList, QKApplication.gameUserPresetList)
    }

    function sendHpMonitorList() {
        sendVendorUserList("hpmonfxpreset", QKApplication.hpVenderPresetList, QKApplication.hpUserPresetList)
    }

    // ---- Calls from the shell ----

    function sendModel(m) {
        modelType = m
        if (!registering)
            send({ event: "setModel", payload: { value: m } })
    }

    function sendBusy(flag) {
        send({ event: "setBusy", isBusy: flag })
    }

    function refresh() {
        send({ event: "connected", payload: { isConnected: true } })
        send({ event: "setModel", payload: { value: modelType } })
        if (modelType === 0)
            return
        sendMicSettingsList()
        sendMicFxList()
        sendGameFxList()
        sendHpMonitorList()
        sendPreset("inputfxpreset", "EQ", QKApplication.micSettingsCurrentPreset)
        sendPreset("micfxpreset", "Voice Changer 1", QKApplication.micEffectVo1CurrentPreset)
        sendGameFxCurrentPreset()
        sendPreset("hpmonfxpreset", "", QKApplication.hpMonitorCurrentPreset)
        sendOnOff("inputfxonoff", "Gate", gateOnf)
        sendOnOff("inputfxonoff", "Comp", compOnf)
        sendOnOff("inputfxonoff", "EQ", eqOnf)
        sendOnOff("inputfxonoff", "Limiter", limiterOnf)
        sendOnOff("micfxonoff", "Voice Changer 1", voiceChanger1)
        sendOnOff("micfxonoff", "Voice Changer 2", voiceChanger2)
        sendOnOff("hpmonfxonoff", "", monitorEq)
        sendGameFxSelection()
        sendPanelMicMute()
        for (const channel of streamChannels)
            sendChannel("mxchmuteonoff", channel.name, channel.mute)
        for (const channel of streamChannels)
            sendChannel("mxchknoblink", channel.name, channel.link)
        for (const channel of streamChannels.slice(1))
            sendChannel("mxchfxonoff", channel.name, channel.fx)
        sendChannel("mxmononoff", "", streamMonitor)
        sendMainOutput()
        sendLevel("inputfxlevelenc", "Gate", gateLevel, true)
        sendLevel("inputfxlevelenc", "Comp", compLevel, true)
        sendLevel("inputfxlevelenc", "Limiter", limiterLevel, true)
        for (const channel of streamChannels)
            sendLevel("mxchvolenc", channel.name, channel.level, false)
        sendLevel("micmonvolenc", "", micMonitorLevel, false)
        sendLevel("mainoutvolenc", "Speaker", speakerSelected ? mainVolume : idleVolume, false)
        sendLevel("mainoutvolenc", "Headphone", speakerSelected ? idleVolume : mainVolume, false)
        sendLed()
        sendToPcMute("Voice", toPcMuteVoice.value())
        sendToPcMute("Streaming", toPcMuteStreaming.value())
        sendPanelMicMute()
    }

    function isPcMute() {
        return pcMuteVoiceVal !== 0 || pcMuteStreamVal !== 0
    }

    function offPcMute() {
        for (const mute of [toPcMuteVoice, toPcMuteStreaming]) {
            if (mute.value() !== 0)
                mute.setValue(0)
        }
    }

    function offPcMuteMessage() {
        sendToPcMute("Voice", 0)
        sendToPcMute("Streaming", 0)
    }

    // ---- Receiving ----

    function receive(socket, text) {
        wsClient = socket
        messageReceived = true
        if (QKApplication.blockAllCommand)
            return
        let message
        try {
            message = JSON.parse(text)
        } catch (error) {
            return
        }
        if (message === null || typeof message !== "object" || Array.isArray(message))
            return
        switch (message.event) {
        case "registerPlugin":
            // The refresh announces the model; the shell's announcement of
            // the registration change would only repeat it ahead of
            // "connected".
            registering = true
            isConnected = true
            registering = false
            refresh()
            break
        case "registerDevice":
            if (isObject(message.payload) && typeof message.payload.isConnected === "boolean") {
                isConnected = message.payload.isConnected
                QKApplication.streamDeckConnected = message.payload.isConnected
            }
            break
        case "buttonDown":
        case "buttonUp":
        case "dialRotate":
        case "getSettings":
        case "getlist":
            dispatch(message)
            break
        }
    }

    function isObject(value) {
        return value !== null && typeof value === "object" && !Array.isArray(value)
    }

    function dispatch(message) {
        if (typeof message.action !== "string" || !message.action.startsWith(actionPrefix))
            return
        const payload = message.payload === undefined ? {} : message.payload
        if (!isObject(payload))
            return
        const handler = actions[message.action.substring(actionPrefix.length)]
        if (handler !== undefined)
            handler(message.event, payload)
    }

    function toggle(accessor) {
        accessor.setValue(accessor.value() === 0 ? 1 : 0)
    }

    function switchOn(accessor) {
        if (!isOn(accessor))
            accessor.setValue(1)
    }

    function switchOff(accessor) {
        if (isOn(accessor))
            accessor.setValue(0)
    }

    // A level moved by steps inside its range; a step count that is not a
    // number, or a level without a range, changes nothing.
    function step(accessor, steps) {
        if (typeof steps !== "number" || !isFinite(steps))
            return
        const maximum = accessor.maximuim()
        if (maximum === 0)
            return
        const current = accessor.value()
        const next = Math.min(maximum, Math.max(accessor.minimum(), current + Math.trunc(steps)))
        if (next !== current)
            accessor.setValue(next)
    }

    // "Up" raises a key's level, any other text lowers it.
    function keyStep(value) {
        if (typeof value !== "string")
            return NaN
        return value === "Up" ? 1 : -1
    }

    function lookUp(table, name) {
        return typeof name === "string" && Object.prototype.hasOwnProperty.call(table, name) ? table[name] : null
    }

    function inputEffect(name) {
        return lookUp({ "Gate": gateOnf, "Comp": compOnf, "EQ": eqOnf, "Limiter": limiterOnf }, name)
    }

    function inputLevel(name) {
        return lookUp({ "Gate": gateLevel, "Comp": compLevel, "Limiter": limiterLevel }, name)
    }

    function streamChannel(name) {
        return streamChannels.find(channel => channel.name === name) || null
    }

    function gameEffect(name) {
        return lookUp({ "Game Effect 1": gameFxA, "Game Effect 2": gameFxB, "Game Effect 3": gameFxC }, name)
    }

    function presetOf(payload) {
        return typeof payload.preset === "string" && payload.preset !== "" ? payload.preset : null
    }

    // Down switches on and marks the press; the release switches off only
    // what the press found on.
    function markedPress(event, accessor, mark) {
        if (event === "buttonDown") {
            if (!isOn(accessor)) {
                accessor.setValue(1)
                assistant[mark] = true
            }
        } else if (event === "buttonUp") {
            if (assistant[mark])
                assistant[mark] = false
            else
                switchOff(accessor)
        }
    }

    // A known preset other than the current one becomes current; the
    // current one switches its effect.
    function presetKey(payload, current, choose, effect) {
        const preset = presetOf(payload)
        if (preset === null)
            return
        if (preset !== current)
            choose(preset)
        else
            toggle(effect)
    }

    function micFxOnOff(event, payload) {
        switch (payload.effect) {
        case "Voice Changer 1":
            if (event === "getSettings")
                sendOnOff("micfxonoff", payload.effect, voiceChanger1)
            else
                markedPress(event, voiceChanger1, "micFxOnOffMarked")
            break
        case "Voice Changer 2":
            if (event === "getSettings") {
                sendOnOff("micfxonoff", payload.effect, voiceChanger2)
            } else if (event === "buttonDown") {
                if (isOn(effectButtonFunc2))
                    effectButtonFunc2.setValue(0)
                toggle(voiceChanger2)
            }
            break
        case "SE":
            if (event === "buttonDown")
                soundEffect.setValue(1)
            else if (event === "buttonUp")
                soundEffect.setValue(0)
            break
        case "Echo":
            if (event === "buttonDown") {
                echoHeld = true
                echo.setValue(1)
                echoTimer.restart()
            } else if (event === "buttonUp") {
                echoHeld = false
                if (echoTimer.running)
                    echoTimer.restart()
                else
                    echo.setValue(0)
            }
            break
        }
    }

    function micFxPreset(event, payload) {
        if (payload.effect !== "Voice Changer 1")
            return
        if (event === "getSettings") {
            sendPreset("micfxpreset", payload.effect, QKApplication.micEffectVo1CurrentPreset)
            return
        }
        if (event === "getlist") {
            sendMicFxList()
            return
        }
        const preset = presetOf(payload)
        if (preset === null)
            return
        if (event === "buttonDown") {
            if (!isOn(voiceChanger1)) {
                QKApplication.micEffectVo1CurrentPreset = preset
                micFxPresetMarked = true
                voiceChanger1.setValue(1)
            }
        } else if (event === "buttonUp") {
            if (!micFxPresetMarked) {
                if (preset === QKApplication.micEffectVo1CurrentPreset)
                    voiceChanger1.setValue(0)
                else
                    QKApplication.micEffectVo1CurrentPreset = preset
            }
            micFxPresetMarked = false
        }
    }

    function chooseGamePreset(preset) {
        sendPreset("gamefxpreset", "Game Effect 1", preset)
        QKApplication.gameFxCurrentPreset = preset
    }

    function gameFxPresetUp(preset) {
        const current = QKApplication.gameFxCurrentPreset
        if (qk10) {
            if (preset !== current) {
                if (!isOn(gameFxA)) {
                    if (isOn(gameFxB))
                        gameFxB.setValue(0)
                    else
                        switchOff(gameFxC)
                    gameFxA.setValue(1)
                }
                chooseGamePreset(preset)
            } else if (!isOn(gameFxA)) {
                gameFxA.setValue(1)
                QKApplication.gameFxCurrentPreset = preset
            } else if (isOn(gameFxB)) {
                gameFxB.setValue(0)
            } else if (isOn(gameFxC)) {
                gameFxC.setValue(0)
            } else {
                toggle(gameFxA)
            }
        } else if (preset !== current) {
            chooseGamePreset(preset)
            switchOn(gameFxA)
        } else if (firstGameEffectOn() !== 0) {
            for (const effect of [gameFxA, gameFxB, gameFxC])
                switchOff(effect)
        } else {
            toggle(gameFxA)
        }
    }

    function gameFxPreset(event, payload) {
        if (event === "getlist") {
            sendGameFxList()
            return
        }
        if (event === "getSettings") {
            if (gameEffect(payload.effect) !== null)
                sendPreset("gamefxpreset", payload.effect, gameFxEffectPreset(Number(payload.effect.slice(-1))))
            return
        }
        const preset = presetOf(payload)
        if (preset === null)
            return
        if (event === "buttonDown") {
            if (firstGameEffectOn() === 0) {
                chooseGamePreset(preset)
                gameFxA.setValue(1)
                gameFxPresetMarked = true
            }
        } else if (event === "buttonUp") {
            if (!gameFxPresetMarked)
                gameFxPresetUp(preset)
            gameFxPresetMarked = false
        }
    }

    function channelAction(name, event, payload, part, channels) {
        const channel = streamChannel(payload.channel)
        if (channel === null || !channels.includes(channel.name))
            return
        if (event === "buttonUp")
            toggle(channel[part])
        else if (event === "getSettings")
            sendChannel(name, channel.name, channel[part])
    }

    readonly property var actions: ({
        "inputfxonoff": (event, payload) => {
            const effect = inputEffect(payload.effect)
            if (effect === null)
                return
            if (event === "buttonUp")
                toggle(effect)
            else if (event === "getSettings")
                sendOnOff("inputfxonoff", payload.effect, effect)
        },
        "inputfxlevel": (event, payload) => {
            const level = inputLevel(payload.effect)
            if (level !== null && event === "buttonDown")
                step(level, keyStep(payload.value))
        },
        "inputfxpreset": (event, payload) => {
            if (payload.effect !== "EQ")
                return
            if (event === "buttonUp") {
                presetKey(payload, QKApplication.micSettingsCurrentPreset, preset => {
                    sendPreset("inputfxpreset", "EQ", preset)
                    QKApplication.micSettingsCurrentPreset = preset
                }, eqOnf)
            } else if (event === "getSettings") {
                sendPreset("inputfxpreset", "EQ", QKApplication.micSettingsCurrentPreset)
            } else if (event === "getlist") {
                sendMicSettingsList()
            }
        },
        "micfxonoff": micFxOnOff,
        "micfxpreset": micFxPreset,
        "gamefxonoff": (event, payload) => {
            if (event === "getSettings") {
                sendGameFxSelection()
                return
            }
            const effect = gameEffect(payload.effect)
            if (effect !== null)
                markedPress(event, effect, "gameFxOnOffMarked")
        },
        "gamefxpreset": gameFxPreset,
        "hpmonfxonoff": (event, payload) => {
            if (event === "buttonUp")
                toggle(monitorEq)
        },
        "hpmonfxpreset": (event, payload) => {
            if (event === "buttonUp") {
                presetKey(payload, QKApplication.hpMonitorCurrentPreset, preset => {
                    sendPreset("hpmonfxpreset", "", preset)
                    QKApplication.hpMonitorCurrentPreset = preset
                }, monitorEq)
            } else if (event === "getSettings") {
                sendPreset("hpmonfxpreset", "", QKApplication.hpMonitorCurrentPreset)
            } else if (event === "getlist") {
                sendHpMonitorList()
            }
        },
        "micmonvol": (event, payload) => {
            if (event === "buttonDown")
                step(micMonitorLevel, keyStep(payload.value))
        },
        "panelmicmute": (event, payload) => {
            if (event === "getSettings")
                sendPanelMicMute()
            else
                markedPress(event, micMute, "panelMicMuteMarked")
        },
        // The QK10 has no knob links.
        "mxchknoblink": (event, payload) => {
            if (!qk10)
                channelAction("mxchknoblink", event, payload, "link", ["Mic", "Voice", "Game"])
        },
        "mxchmuteonoff": (event, payload) => channelAction("mxchmuteonoff", event, payload, "mute",
                                                           ["Mic", "Voice", "Game"]),
        "mxchfxonoff": (event, payload) => channelAction("mxchfxonoff", event, payload, "fx", ["Voice", "Game"]),
        "mxchvol": (event, payload) => {
            const channel = streamChannel(payload.channel)
            if (channel !== null && event === "buttonDown")
                step(channel.level, keyStep(payload.value))
        },
        "mxmononoff": (event, payload) => {
            if (event === "buttonUp")
                toggle(streamMonitor)
            else if (event === "getSettings")
                sendChannel("mxmononoff", "", streamMonitor)
        },
        "mainout": (event, payload) => {
            if (event === "buttonDown")
                toggle(monitorSelect)
            else if (event === "getSettings")
                sendMainOutput()
        },
        "mainoutvol": (event, payload) => {
            if (event !== "buttonDown" || (payload.output !== "Speaker" && payload.output !== "Headphone"))
                return
            const steps = keyStep(payload.value)
            if (isNaN(steps))
                return
            selectOutput(payload.output === "Speaker")
            step(mainVolume, steps)
        },
        "settingsman": (event, payload) => {
            if (event === "buttonUp")
                Qt.openUrlExternally(UserGuide.url(qk10))
        },
        "settingsled": (event, payload) => {
            if (event === "buttonUp")
                toggle(ledBrightness)
            else if (event === "getSettings")
                sendLed()
        },
        "inputfxlevelenc": (event, payload) => {
            const level = inputLevel(payload.effect)
            if (level !== null && event === "dialRotate")
                step(level, payload.ticks)
        },
        "mxchvolenc": (event, payload) => {
            const channel = streamChannel(payload.channel)
            if (channel !== null && event === "dialRotate")
                step(channel.level, payload.ticks)
        },
        "micmonvolenc": (event, payload) => {
            if (event === "dialRotate" && payload.ticks !== 0)
                step(micMonitorLevel, payload.ticks)
        },
        "mainoutvolenc": (event, payload) => {
            if (event !== "dialRotate" || typeof payload.ticks !== "number" || !isFinite(payload.ticks))
                return
            selectOutput(payload.output === "Speaker")
            step(mainVolume, payload.ticks)
        },
        "topcmute": (event, payload) => {
            const mute = lookUp({ "Voice": toPcMuteVoice, "Streaming": toPcMuteStreaming }, payload.output)
            if (mute === null)
                return
            if (event === "buttonUp")
                toggle(mute)
            else if (event === "getSettings")
                sendToPcMute(payload.output, mute.value())
        }
    })

    function selectOutput(speaker) {
        if (speakerSelected !== speaker)
            monitorSelect.setValue(speaker ? 1 : 0)
    }

    // ---- The server and its port ----

    function validPort(port) {
        return Number.isInteger(port) && port > 0 && port <= 65535
    }

    // Port 0 lets the system choose. Each port gets a server of its own: a
    // server moved to another port through its properties does not reliably
    // listen there, and its error text outlives a failed attempt. Only a
    // port listened on is stored.
    function listenOn(port) {
        const candidate = serverComponent.createObject(assistant, { port: port, listen: true })
        if (candidate === null)
            return false
        if (candidate.errorString !== "") {
            candidate.destroy()
            return false
        }
        if (server !== null)
            server.destroy()
        server = candidate
        settings.sdPort = candidate.port
        if (firstPort === 0)
            firstPort = candidate.port
        retryTimer.restart()
        return true
    }

    function nextPort(port) {
        return port + 1 > Math.min(firstPort + portWindow, 65535) ? firstPort : port + 1
    }

    // The next port of the window that can be listened on; back on the
    // present one the server stays where it is.
    function tryNextPort() {
        const present = server.port
        let candidate = present
        for (let tried = 0; tried <= portWindow; ++tried) {
            candidate = nextPort(candidate)
            if (candidate === present)
                break
            if (listenOn(candidate))
                return
        }
        retryTimer.restart()
    }

    Settings {
        id: settings
        property real sdPort: 0
    }

    Component {
        id: serverComponent
        WebSocketServer {
            host: "127.0.0.1"
            accept: true
            onClientConnected: webSocket => {
                retryTimer.stop()
                webSocket.textMessageReceived.connect(message => assistant.receive(webSocket, message))
            }
        }
    }

    Timer {
        id: retryTimer
        interval: assistant.portRetryInterval
        onTriggered: {
            if (!assistant.messageReceived)
                assistant.tryNextPort()
        }
    }

    // Released before it ran out, echo stays on until it does.
    Timer {
        id: echoTimer
        interval: 1000
        onTriggered: {
            if (!assistant.echoHeld)
                echo.setValue(0)
        }
    }

    Component.onCompleted: {
        // Bound while being made, before their handlers listened.
        speakerSelected = monitorSelect.value() !== 0
        pcMuteVoiceVal = toPcMuteVoice.value()
        pcMuteStreamVal = toPcMuteStreaming.value()
        const stored = Number(settings.sdPort)
        if (!validPort(stored) || !listenOn(stored))
            listenOn(0)
    }

    // ---- The bound parameters ----

    // Sends its state when bound (with sendOnBind) and whenever it changes.
    // A write announces itself twice, and a write that changed nothing
    // once: only a value other than the one known is a change.
    component Bound: VXParameterAccessor {
        property var mirror: () => {}
        property bool sendOnBind: true
        // Also while nobody listens (what the shell asks about).
        property bool record: false
        property var known: undefined
        channelNo: 0
        onNotifyParamIDChanged: {
            known = isActive() ? value() : undefined
            if (sendOnBind && isActive() && (record || assistant.speaking))
                mirror()
        }
        onValueChanged: {
            const current = value()
            if (current === known)
                return
            known = current
            if (record || assistant.speaking)
                mirror()
        }
    }

    Bound {
        id: gateOnf
        paramID: VXParamID.PARAM_MIC_GATE_ONF
        mirror: () => assistant.sendOnOff("inputfxonoff", "Gate", gateOnf)
    }
    Bound {
        id: compOnf
        paramID: VXParamID.PARAM_MIC_COMP_ONF
        mirror: () => assistant.sendOnOff("inputfxonoff", "Comp", compOnf)
    }
    Bound {
        id: eqOnf
        paramID: VXParamID.PARAM_MIC_EQ_ONF
        mirror: () => assistant.sendOnOff("inputfxonoff", "EQ", eqOnf)
    }
    Bound {
        id: limiterOnf
        paramID: VXParamID.PARAM_MIC_LIMITER_ONF
        mirror: () => assistant.sendOnOff("inputfxonoff", "Limiter", limiterOnf)
    }
    Bound {
        id: gateLevel
        paramID: VXParamID.PARAM_MIC_GATE_LEVEL
        sendOnBind: false
        mirror: () => assistant.sendLevel("inputfxlevelenc", "Gate", gateLevel, true)
    }
    Bound {
        id: compLevel
        paramID: VXParamID.PARAM_MIC_COMP_LEVEL
        sendOnBind: false
        mirror: () => assistant.sendLevel("inputfxlevelenc", "Comp", compLevel, true)
    }
    Bound {
        id: limiterLevel
        paramID: VXParamID.PARAM_MIC_LIMITER_LEVEL
        sendOnBind: false
        mirror: () => assistant.sendLevel("inputfxlevelenc", "Limiter", limiterLevel, true)
    }
    VXParameterAccessor {
        id: effectButtonFunc2
        paramID: VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC2
        channelNo: 0
    }
    Bound {
        id: voiceChanger1
        paramID: VXParamID.PARAM_PRESET_VOICE_ONF1
        mirror: () => assistant.sendOnOff("micfxonoff", "Voice Changer 1", voiceChanger1)
    }
    // Only the QK10 has a second voice changer key.
    Bound {
        id: voiceChanger2
        paramID: VXParamID.PARAM_PRESET_VOICE_ONF2
        mirror: () => {
            if (assistant.qk10)
                assistant.sendOnOff("micfxonoff", "Voice Changer 2", voiceChanger2)
        }
    }
    Bound {
        id: soundEffect
        paramID: VXParamID.PARAM_SE_ONF
        mirror: () => assistant.sendOnOff("micfxonoff", "SE", soundEffect)
    }
    Bound {
        id: echo
        paramID: VXParamID.PARAM_ECHO_ONF
        mirror: () => assistant.sendOnOff("micfxonoff", "Echo", echo)
    }
    Bound {
        id: monitorEq
        paramID: VXParamID.PARAM_MONITOR_EQ_ONF
        mirror: () => assistant.sendOnOff("hpmonfxonoff", "", monitorEq)
    }
    Bound {
        id: gameFxA
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFA
        mirror: () => assistant.mirrorGameFxSelection()
    }
    Bound {
        id: gameFxB
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFB
        mirror: () => assistant.mirrorGameFxSelection()
    }
    Bound {
        id: gameFxC
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFC
        mirror: () => assistant.mirrorGameFxSelection()
    }
    Bound {
        id: micMonitorLevel
        paramID: VXParamID.PARAM_MIC_MONITOR_LEVEL
        sendOnBind: false
        mirror: () => assistant.sendLevel("micmonvolenc", "", micMonitorLevel, false)
    }
    Bound {
        id: micMute
        paramID: VXParamID.PARAM_MIC_MUTE_ONF
        mirror: () => assistant.sendPanelMicMute()
    }

    readonly property var streamChannels: [
        { name: "Mic", mute: streamMicMute, link: streamMicLink, fx: null, level: streamMicLevel },
        { name: "Voice", mute: streamVoiceMute, link: streamVoiceLink, fx: streamVoiceFx, level: streamVoiceLevel },
        { name: "Game", mute: streamGameMute, link: streamGameLink, fx: streamGameFx, level: streamGameLevel }
    ]

    Bound {
        id: streamMicMute
        paramID: VXParamID.PARAM_STREAMING_MIC_MUTE
        mirror: () => assistant.sendChannel("mxchmuteonoff", "Mic", streamMicMute)
    }
    Bound {
        id: streamVoiceMute
        paramID: VXParamID.PARAM_STREAMING_VOICE_MUTE
        mirror: () => assistant.sendChannel("mxchmuteonoff", "Voice", streamVoiceMute)
    }
    Bound {
        id: streamGameMute
        paramID: VXParamID.PARAM_STREAMING_GAME_MUTE
        mirror: () => assistant.sendChannel("mxchmuteonoff", "Game", streamGameMute)
    }
    Bound {
        id: streamMicLink
        paramID: VXParamID.PARAM_STREAMING_MIC_LINK
        mirror: () => assistant.sendChannel("mxchknoblink", "Mic", streamMicLink)
    }
    Bound {
        id: streamVoiceLink
        paramID: VXParamID.PARAM_STREAMING_VOICE_LINK
        mirror: () => assistant.sendChannel("mxchknoblink", "Voice", streamVoiceLink)
    }
    Bound {
        id: streamGameLink
        paramID: VXParamID.PARAM_STREAMING_GAME_LINK
        mirror: () => assistant.sendChannel("mxchknoblink", "Game", streamGameLink)
    }
    Bound {
        id: streamVoiceFx
        paramID: VXParamID.PARAM_STREAMING_VOICE_FX
        mirror: () => assistant.sendChannel("mxchfxonoff", "Voice", streamVoiceFx)
    }
    Bound {
        id: streamGameFx
        paramID: VXParamID.PARAM_STREAMING_GAME_FX
        mirror: () => assistant.sendChannel("mxchfxonoff", "Game", streamGameFx)
    }
    Bound {
        id: streamMicLevel
        paramID: VXParamID.PARAM_STREAMING_MIC_LEVEL
        sendOnBind: false
        mirror: () => assistant.sendLevel("mxchvolenc", "Mic", streamMicLevel, false)
    }
    Bound {
        id: streamVoiceLevel
        paramID: VXParamID.PARAM_STREAMING_VOICE_LEVEL
        sendOnBind: false
        mirror: () => assistant.sendLevel("mxchvolenc", "Voice", streamVoiceLevel, false)
    }
    Bound {
        id: streamGameLevel
        paramID: VXParamID.PARAM_STREAMING_GAME_LEVEL
        sendOnBind: false
        mirror: () => assistant.sendLevel("mxchvolenc", "Game", streamGameLevel, false)
    }
    Bound {
        id: streamMonitor
        paramID: VXParamID.PARAM_STREAMING_MONITOR
        mirror: () => assistant.sendChannel("mxmononoff", "", streamMonitor)
    }

    VXParameterAccessor {
        id: monitorSelect
        paramID: VXParamID.PARAM_MONITOR_SELECT
        channelNo: 0
        onNotifyParamIDChanged: {
            assistant.speakerSelected = value() !== 0
            if (isActive() && assistant.speaking)
                assistant.sendMainOutput()
        }
        onValueChanged: {
            if ((value() !== 0) === assistant.speakerSelected)
                return
            assistant.speakerSelected = value() !== 0
            if (assistant.speaking) {
                assistant.sendMainOutput()
                assistant.sendMainVolume()
            }
        }
    }
    // The volume of the selected output, and the other one, which only the
    // refresh reports.
    Bound {
        id: mainVolume
        paramID: assistant.speakerSelected ? VXParamID.PARAM_MONITOR_SP_VOLUME : VXParamID.PARAM_MONITOR_HP_VOLUME
        sendOnBind: false
        mirror: () => assistant.sendMainVolume()
    }
    VXParameterAccessor {
        id: idleVolume
        paramID: assistant.speakerSelected ? VXParamID.PARAM_MONITOR_HP_VOLUME : VXParamID.PARAM_MONITOR_SP_VOLUME
        channelNo: 0
    }
    Bound {
        id: ledBrightness
        paramID: VXParamID.PARAM_LED_BRIGHTNESS
        mirror: () => assistant.sendLed()
    }
    // Recorded also while the plug-in is away, for the shell's questions.
    Bound {
        id: toPcMuteVoice
        paramID: VXParamID.PARAM_TO_PC_MUTE_VOICE
        record: true
        mirror: () => assistant.sendToPcMute("Voice", toPcMuteVoice.value())
    }
    Bound {
        id: toPcMuteStreaming
        paramID: VXParamID.PARAM_TO_PC_MUTE_STREAMING
        record: true
        mirror: () => assistant.sendToPcMute("Streaming", toPcMuteStreaming.value())
    }

    // ---- The shared state ----

    Connections {
        target: QKApplication
        function onMicSettingsCurrentPresetChanged() {
            assistant.sendPreset("inputfxpreset", "EQ", QKApplication.micSettingsCurrentPreset)
        }
        function onMicEffectVo1CurrentPresetChanged() {
            assistant.sendPreset("micfxpreset", "Voice Changer 1", QKApplication.micEffectVo1CurrentPreset)
        }
        function onGameFxEffect1PresetChanged() {
            assistant.sendPreset("gamefxpreset", "Game Effect 1", QKApplication.gameFxEffect1Preset)
        }
        function onGameFxEffect2PresetChanged() {
            assistant.sendPreset("gamefxpreset", "Game Effect 2", QKApplication.gameFxEffect2Preset)
        }
        function onGameFxEffect3PresetChanged() {
            assistant.sendPreset("gamefxpreset", "Game Effect 3", QKApplication.gameFxEffect3Preset)
        }
        function onHpMonitorCurrentPresetChanged() {
            assistant.sendPreset("hpmonfxpreset", "", QKApplication.hpMonitorCurrentPreset)
        }
        function onGameFxCurrentPresetChanged() {
            assistant.sendGameFxCurrentPreset()
        }
        function onMicSettingsPresetListChanged() {
            assistant.sendMicSettingsList()
        }
        function onMicFxVoicePresetListChanged() {
            assistant.sendMicFxList()
        }
        function onGameVenderPresetListChanged() {
            assistant.sendGameFxList()
        }
        function onGameUserPresetListChanged() {
            assistant.sendGameFxList()
        }
        function onHpVenderPresetListChanged() {
            assistant.sendHpMonitorList()
        }
        function onHpUserPresetListChanged() {
            assistant.sendHpMonitorList()
        }
    }
}
