import QtQuick
import Qt.labs.settings
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/UserGuide.js" as UserGuide
import "qrc:/StreamDeckProtocol.mjs" as Protocol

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
    readonly property var wsClient: streamDeckServer.currentClient
    readonly property QtObject server: streamDeckServer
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
    property bool messageReceived: false
    property bool speakerSelected: false
    // Only then are states worth building into messages.
    readonly property bool speaking: isConnected && wsClient !== null
    property bool echoHeld: false
    property bool registering: false
    // The game effect selection last told, -1 before the first.
    property int sentGameFxSelection: -1

    // Each registration refreshes, but no more than once per event-loop
    // turn: one asked for again within the turn waits for the next, and
    // anything sent meanwhile sends it first, so the order stays.
    property bool refreshedThisTurn: false
    property bool refreshWaiting: false
    // What was last told of each preset key (Protocol.announcePreset).
    property var announced: new Map()

    // What the protocol library works on (StreamDeckProtocol.mjs).
    readonly property var app: QKApplication
    readonly property var echoTimer: echoTimerItem
    readonly property var bound: ({
        gateOnf, compOnf, eqOnf, limiterOnf, gateLevel, compLevel, limiterLevel, effectButtonFunc2,
        voiceChanger1, voiceChanger2, soundEffect, echo, monitorEq, gameFxA, gameFxB, gameFxC,
        micMonitorLevel, micMute, streamMicMute, streamVoiceMute, streamGameMute, streamMicLink,
        streamVoiceLink, streamGameLink, streamVoiceFx, streamGameFx, streamMicLevel, streamVoiceLevel,
        streamGameLevel, streamMonitor, monitorSelect, mainVolume, idleVolume, ledBrightness,
        toPcMuteVoice, toPcMuteStreaming
    })

    function send(message) {
        if (!isConnected || wsClient === null)
            return
        if (refreshWaiting)
            refreshNow()
        server.send(JSON.stringify(message))
    }

    function displayText(accessor) {
        return accessor.value(VXParameterAccessor.STRING)
    }

    function openUserGuide() {
        Qt.openUrlExternally(UserGuide.url(qk10))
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
        Protocol.refresh(assistant)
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
        Protocol.sendToPcMute(assistant, "Voice", 0)
        Protocol.sendToPcMute(assistant, "Streaming", 0)
    }

    // ---- Receiving ----

    function requestRefresh() {
        if (!refreshedThisTurn) {
            refreshNow()
        } else if (!refreshWaiting) {
            refreshWaiting = true
            Qt.callLater(refreshIfWaiting)
        }
    }

    function refreshNow() {
        refreshWaiting = false
        refreshedThisTurn = true
        Qt.callLater(endTurn)
        refresh()
    }

    function refreshIfWaiting() {
        if (refreshWaiting)
            refreshNow()
    }

    function endTurn() {
        refreshedThisTurn = false
    }

    function receive(text) {
        messageReceived = true
        if (QKApplication.blockAllCommand)
            return
        const message = Protocol.parse(text)
        if (message === null)
            return
        switch (message.event) {
        case "registerPlugin":
            // The refresh announces the model; the shell's announcement of
            // the registration change would only repeat it ahead of
            // "connected".
            registering = true
            isConnected = true
            registering = false
            requestRefresh()
            break
        case "registerDevice":
            if (Protocol.isObject(message.payload) && typeof message.payload.isConnected === "boolean") {
                isConnected = message.payload.isConnected
                QKApplication.streamDeckConnected = message.payload.isConnected
            }
            break
        default:
            Protocol.dispatch(assistant, message)
            break
        }
    }

    // ---- The server and its port ----

    function validPort(port) {
        return Number.isInteger(port) && port > 0 && port <= 65535
    }

    // Port 0 lets the system choose; on a port that cannot be listened on
    // the server stays where it was. Only a port listened on is stored, and
    // the first one ever obtained is stored beside it.
    function listenOn(port) {
        if (!server.listenOn(port))
            return false
        settings.sdPort = server.port
        if (!validPort(Number(settings.sdFirstPort)))
            settings.sdFirstPort = server.port
        retryTimer.restart()
        return true
    }

    // The window is anchored on that first port, so that the port does not
    // creep up from one start to the next.
    function nextPort(port) {
        const first = Number(settings.sdFirstPort)
        return port + 1 > Math.min(first + portWindow, 65535) ? first : port + 1
    }

    // The next port of the window that can be listened on; back on the
    // present one the server stays where it is.
    function tryNextPort() {
        const present = server.port
        let candidate = present
        for (let tried = 0; tried <= portWindow + 1; ++tried) {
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
        property real sdFirstPort: 0
    }

    StreamDeckServer {
        id: streamDeckServer
        onClientConnected: retryTimer.stop()
        // A refresh waiting for its turn belongs to the client that asked.
        onCurrentClientChanging: assistant.refreshIfWaiting()
        onTextMessageReceived: text => assistant.receive(text)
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
        id: echoTimerItem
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
        mirror: () => Protocol.sendOnOff(assistant, "inputfxonoff", "Gate", gateOnf)
    }
    Bound {
        id: compOnf
        paramID: VXParamID.PARAM_MIC_COMP_ONF
        mirror: () => Protocol.sendOnOff(assistant, "inputfxonoff", "Comp", compOnf)
    }
    Bound {
        id: eqOnf
        paramID: VXParamID.PARAM_MIC_EQ_ONF
        mirror: () => Protocol.sendOnOff(assistant, "inputfxonoff", "EQ", eqOnf)
    }
    Bound {
        id: limiterOnf
        paramID: VXParamID.PARAM_MIC_LIMITER_ONF
        mirror: () => Protocol.sendOnOff(assistant, "inputfxonoff", "Limiter", limiterOnf)
    }
    Bound {
        id: gateLevel
        paramID: VXParamID.PARAM_MIC_GATE_LEVEL
        sendOnBind: false
        mirror: () => Protocol.sendLevel(assistant, "inputfxlevelenc", "Gate", gateLevel, true)
    }
    Bound {
        id: compLevel
        paramID: VXParamID.PARAM_MIC_COMP_LEVEL
        sendOnBind: false
        mirror: () => Protocol.sendLevel(assistant, "inputfxlevelenc", "Comp", compLevel, true)
    }
    Bound {
        id: limiterLevel
        paramID: VXParamID.PARAM_MIC_LIMITER_LEVEL
        sendOnBind: false
        mirror: () => Protocol.sendLevel(assistant, "inputfxlevelenc", "Limiter", limiterLevel, true)
    }
    VXParameterAccessor {
        id: effectButtonFunc2
        paramID: VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC2
        channelNo: 0
    }
    Bound {
        id: voiceChanger1
        paramID: VXParamID.PARAM_PRESET_VOICE_ONF1
        mirror: () => Protocol.sendOnOff(assistant, "micfxonoff", "Voice Changer 1", voiceChanger1)
    }
    // Only the QK10 has a second voice changer key.
    Bound {
        id: voiceChanger2
        paramID: VXParamID.PARAM_PRESET_VOICE_ONF2
        mirror: () => {
            if (assistant.qk10)
                Protocol.sendOnOff(assistant, "micfxonoff", "Voice Changer 2", voiceChanger2)
        }
    }
    Bound {
        id: soundEffect
        paramID: VXParamID.PARAM_SE_ONF
        mirror: () => Protocol.sendOnOff(assistant, "micfxonoff", "SE", soundEffect)
    }
    Bound {
        id: echo
        paramID: VXParamID.PARAM_ECHO_ONF
        mirror: () => Protocol.sendOnOff(assistant, "micfxonoff", "Echo", echo)
    }
    Bound {
        id: monitorEq
        paramID: VXParamID.PARAM_MONITOR_EQ_ONF
        mirror: () => Protocol.sendOnOff(assistant, "hpmonfxonoff", "", monitorEq)
    }
    Bound {
        id: gameFxA
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFA
        mirror: () => Protocol.mirrorGameFxSelection(assistant)
    }
    Bound {
        id: gameFxB
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFB
        mirror: () => Protocol.mirrorGameFxSelection(assistant)
    }
    Bound {
        id: gameFxC
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFC
        mirror: () => Protocol.mirrorGameFxSelection(assistant)
    }
    Bound {
        id: micMonitorLevel
        paramID: VXParamID.PARAM_MIC_MONITOR_LEVEL
        sendOnBind: false
        mirror: () => Protocol.sendLevel(assistant, "micmonvolenc", "", micMonitorLevel, false)
    }
    Bound {
        id: micMute
        paramID: VXParamID.PARAM_MIC_MUTE_ONF
        mirror: () => Protocol.sendPanelMicMute(assistant)
    }

    Bound {
        id: streamMicMute
        paramID: VXParamID.PARAM_STREAMING_MIC_MUTE
        mirror: () => Protocol.sendChannel(assistant, "mxchmuteonoff", "Mic", streamMicMute)
    }
    Bound {
        id: streamVoiceMute
        paramID: VXParamID.PARAM_STREAMING_VOICE_MUTE
        mirror: () => Protocol.sendChannel(assistant, "mxchmuteonoff", "Voice", streamVoiceMute)
    }
    Bound {
        id: streamGameMute
        paramID: VXParamID.PARAM_STREAMING_GAME_MUTE
        mirror: () => Protocol.sendChannel(assistant, "mxchmuteonoff", "Game", streamGameMute)
    }
    Bound {
        id: streamMicLink
        paramID: VXParamID.PARAM_STREAMING_MIC_LINK
        mirror: () => Protocol.sendChannel(assistant, "mxchknoblink", "Mic", streamMicLink)
    }
    Bound {
        id: streamVoiceLink
        paramID: VXParamID.PARAM_STREAMING_VOICE_LINK
        mirror: () => Protocol.sendChannel(assistant, "mxchknoblink", "Voice", streamVoiceLink)
    }
    Bound {
        id: streamGameLink
        paramID: VXParamID.PARAM_STREAMING_GAME_LINK
        mirror: () => Protocol.sendChannel(assistant, "mxchknoblink", "Game", streamGameLink)
    }
    Bound {
        id: streamVoiceFx
        paramID: VXParamID.PARAM_STREAMING_VOICE_FX
        mirror: () => Protocol.sendChannel(assistant, "mxchfxonoff", "Voice", streamVoiceFx)
    }
    Bound {
        id: streamGameFx
        paramID: VXParamID.PARAM_STREAMING_GAME_FX
        mirror: () => Protocol.sendChannel(assistant, "mxchfxonoff", "Game", streamGameFx)
    }
    Bound {
        id: streamMicLevel
        paramID: VXParamID.PARAM_STREAMING_MIC_LEVEL
        sendOnBind: false
        mirror: () => Protocol.sendLevel(assistant, "mxchvolenc", "Mic", streamMicLevel, false)
    }
    Bound {
        id: streamVoiceLevel
        paramID: VXParamID.PARAM_STREAMING_VOICE_LEVEL
        sendOnBind: false
        mirror: () => Protocol.sendLevel(assistant, "mxchvolenc", "Voice", streamVoiceLevel, false)
    }
    Bound {
        id: streamGameLevel
        paramID: VXParamID.PARAM_STREAMING_GAME_LEVEL
        sendOnBind: false
        mirror: () => Protocol.sendLevel(assistant, "mxchvolenc", "Game", streamGameLevel, false)
    }
    Bound {
        id: streamMonitor
        paramID: VXParamID.PARAM_STREAMING_MONITOR
        mirror: () => Protocol.sendChannel(assistant, "mxmononoff", "", streamMonitor)
    }

    VXParameterAccessor {
        id: monitorSelect
        paramID: VXParamID.PARAM_MONITOR_SELECT
        channelNo: 0
        onNotifyParamIDChanged: {
            assistant.speakerSelected = value() !== 0
            if (isActive() && assistant.speaking)
                Protocol.sendMainOutput(assistant)
        }
        onValueChanged: {
            if ((value() !== 0) === assistant.speakerSelected)
                return
            assistant.speakerSelected = value() !== 0
            if (assistant.speaking) {
                Protocol.sendMainOutput(assistant)
                Protocol.sendMainVolume(assistant)
            }
        }
    }
    // The volume of the selected output, and the other one, which only the
    // refresh reports.
    Bound {
        id: mainVolume
        paramID: assistant.speakerSelected ? VXParamID.PARAM_MONITOR_SP_VOLUME : VXParamID.PARAM_MONITOR_HP_VOLUME
        sendOnBind: false
        mirror: () => Protocol.sendMainVolume(assistant)
    }
    VXParameterAccessor {
        id: idleVolume
        paramID: assistant.speakerSelected ? VXParamID.PARAM_MONITOR_HP_VOLUME : VXParamID.PARAM_MONITOR_SP_VOLUME
        channelNo: 0
    }
    Bound {
        id: ledBrightness
        paramID: VXParamID.PARAM_LED_BRIGHTNESS
        mirror: () => Protocol.sendLed(assistant)
    }
    // Recorded also while the plug-in is away, for the shell's questions.
    Bound {
        id: toPcMuteVoice
        paramID: VXParamID.PARAM_TO_PC_MUTE_VOICE
        record: true
        mirror: () => Protocol.sendToPcMute(assistant, "Voice", toPcMuteVoice.value())
    }
    Bound {
        id: toPcMuteStreaming
        paramID: VXParamID.PARAM_TO_PC_MUTE_STREAMING
        record: true
        mirror: () => Protocol.sendToPcMute(assistant, "Streaming", toPcMuteStreaming.value())
    }

    // ---- The shared state ----

    Connections {
        target: QKApplication
        function onMicSettingsCurrentPresetChanged() {
            Protocol.announcePreset(assistant, "inputfxpreset", "EQ", QKApplication.micSettingsCurrentPreset)
        }
        function onMicEffectVo1CurrentPresetChanged() {
            Protocol.announcePreset(assistant, "micfxpreset", "Voice Changer 1", QKApplication.micEffectVo1CurrentPreset)
        }
        function onGameFxEffect1PresetChanged() {
            Protocol.announcePreset(assistant, "gamefxpreset", "Game Effect 1", QKApplication.gameFxEffect1Preset)
        }
        function onGameFxEffect2PresetChanged() {
            Protocol.announcePreset(assistant, "gamefxpreset", "Game Effect 2", QKApplication.gameFxEffect2Preset)
        }
        function onGameFxEffect3PresetChanged() {
            Protocol.announcePreset(assistant, "gamefxpreset", "Game Effect 3", QKApplication.gameFxEffect3Preset)
        }
        function onHpMonitorCurrentPresetChanged() {
            Protocol.announcePreset(assistant, "hpmonfxpreset", "", QKApplication.hpMonitorCurrentPreset)
        }
        function onGameFxCurrentPresetChanged() {
            Protocol.sendGameFxCurrentPreset(assistant, Protocol.announcePreset)
        }
        function onMicSettingsPresetListChanged() {
            Protocol.sendMicSettingsList(assistant)
        }
        function onMicFxVoicePresetListChanged() {
            Protocol.sendMicFxList(assistant)
        }
        function onGameVenderPresetListChanged() {
            Protocol.sendGameFxList(assistant)
        }
        function onGameUserPresetListChanged() {
            Protocol.sendGameFxList(assistant)
        }
        function onHpVenderPresetListChanged() {
            Protocol.sendHpMonitorList(assistant)
        }
        function onHpUserPresetListChanged() {
            Protocol.sendHpMonitorList(assistant)
        }
    }
}
