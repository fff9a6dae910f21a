// A connection for the protocol library (StreamDeckProtocol.mjs) with no
// window and no device behind it: its accessors keep a value and record
// every write, and what it sends is kept in `sent`.

export const prefix = "test.qk."

// Each binding the library reaches, with the range of a level.
const levels = {
    gateLevel: [0, 40], compLevel: [0, 40], limiterLevel: [0, 40], micMonitorLevel: [0, 127],
    streamMicLevel: [0, 127], streamVoiceLevel: [0, 127], streamGameLevel: [0, 127],
    mainVolume: [0, 127], idleVolume: [0, 127]
}
const switches = [
    "gateOnf", "compOnf", "eqOnf", "limiterOnf", "effectButtonFunc2", "voiceChanger1", "voiceChanger2",
    "soundEffect", "echo", "monitorEq", "gameFxA", "gameFxB", "gameFxC", "micMute", "streamMicMute",
    "streamVoiceMute", "streamGameMute", "streamMicLink", "streamVoiceLink", "streamGameLink",
    "streamVoiceFx", "streamGameFx", "streamMonitor", "monitorSelect", "ledBrightness", "toPcMuteVoice",
    "toPcMuteStreaming"
]

function accessor(name, range, writes) {
    return {
        name: name, current: 0, low: range[0], high: range[1],
        value() { return this.current },
        setValue(value) {
            this.current = value
            writes.push([name, value])
        },
        minimum() { return this.low },
        maximuim() { return this.high }
    }
}

// model: 1 QK10, 2 QK20; values: binding name to its value.
export function connection(model, values, app) {
    const writes = []
    const bound = {}
    for (const name of switches)
        bound[name] = accessor(name, [0, 1], writes)
    for (const name in levels)
        bound[name] = accessor(name, levels[name], writes)
    for (const name in values)
        bound[name].current = values[name]
    return {
        actionPrefix: prefix,
        modelType: model,
        qk10: model === 1 || model === 3,
        app: Object.assign({
            micSettingsCurrentPreset: "", micEffectVo1CurrentPreset: "", gameFxCurrentPreset: "",
            gameFxEffect1Preset: "", gameFxEffect2Preset: "", gameFxEffect3Preset: "", hpMonitorCurrentPreset: "",
            micSettingsPresetList: undefined, micFxVoicePresetList: undefined, gameVenderPresetList: undefined,
            gameUserPresetList: undefined, hpVenderPresetList: undefined, hpUserPresetList: undefined
        }, app),
        bound: bound,
        writes: writes,
        sent: [],
        guideOpened: 0,
        echoTimer: { running: false, restarts: 0, restart() { this.running = true; ++this.restarts } },
        speakerSelected: (values.monitorSelect || 0) !== 0,
        echoHeld: false,
        sentGameFxSelection: -1,
        pcMuteVoiceVal: 0,
        pcMuteStreamVal: 0,
        micFxOnOffMarked: false,
        micFxPresetMarked: false,
        gameFxOnOffMarked: false,
        gameFxPresetMarked: false,
        panelMicMuteMarked: false,
        announced: new Map(),
        send(message) { this.sent.push(JSON.stringify(message)) },
        displayText(level) { return String(level.current - 64) },
        openUserGuide() { ++this.guideOpened }
    }
}

// A message of the plug-in as text: "buttonUp inputfxonoff {...}".
export function message(line) {
    const space = line.indexOf(" ")
    const rest = line.substring(space + 1)
    const second = rest.indexOf(" ")
    const action = second < 0 ? rest : rest.substring(0, second)
    const payload = second < 0 ? {} : JSON.parse(rest.substring(second + 1))
    return JSON.stringify({ event: line.substring(0, space), action: prefix + action, payload: payload })
}

// An expected message with its action name made a full id.
export function expected(json) {
    const parsed = JSON.parse(json)
    if (parsed.action !== undefined)
        parsed.action = prefix + parsed.action
    return JSON.stringify(parsed)
}
