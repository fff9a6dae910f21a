// The Stream Deck plug-in's protocol apart from any window: parsing what
// the plug-in sends, the table of its actions and the events each handles,
// and the messages sent back. Everything works on a connection `c` that
// holds the state and reaches the device:
//   c.actionPrefix      the action ids' prefix (maker prefix + ".qk.")
//   c.qk10, c.modelType the model announced
//   c.app               the shared state (preset names and lists)
//   c.bound             the parameter accessors by name (value(), setValue(),
//                       minimum(), maximuim())
//   c.send(message)     to the plug-in, dropped while nobody listens
//   c.displayText(a)    an accessor's value as the mixer shows it
//   c.echoTimer         restart(), running
//   c.openUserGuide()
// and the marks, `speakerSelected`, `echoHeld`, `sentGameFxSelection`,
// `pcMuteVoiceVal`, `pcMuteStreamVal` and `announced` (a Map) it keeps.
//
// No function here returns a call of ours directly: in a module the engine
// makes that a tail call, whose frame copy overruns when the callee takes
// more arguments than the caller.

export function isObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value)
}

// A JSON object, or null for anything else.
export function parse(text) {
    if (typeof text !== "string")
        return null
    let message
    try {
        message = JSON.parse(text)
    } catch (error) {
        return null
    }
    return isObject(message) ? message : null
}

// ---- Sending ----

function sendSettings(c, name, payload) {
    c.send({ event: "setSettings", action: c.actionPrefix + name, payload: payload })
}

export function named(key, name, payload) {
    const result = {}
    if (name !== "")
        result[key] = name
    return Object.assign(result, payload)
}

function isOn(accessor) {
    return accessor.value() !== 0
}

export function sendOnOff(c, name, effect, accessor) {
    sendSettings(c, name, named("effect", effect, { value: isOn(accessor) }))
}

export function sendChannel(c, name, channel, accessor) {
    sendSettings(c, name, named("channel", channel, { value: isOn(accessor) }))
}

function announcedKey(name, effect) {
    return name + "/" + effect
}

export function sendPreset(c, name, effect, preset) {
    if (preset === "")
        return
    c.announced.set(announcedKey(name, effect), preset)
    sendSettings(c, name, named("effect", effect, { preset: preset }))
}

// A change of the shared state: what was told last for that key is not
// told again, so that one pick, echoed by the pages, is told once.
export function announcePreset(c, name, effect, preset) {
    if (c.announced.get(announcedKey(name, effect)) !== preset)
        sendPreset(c, name, effect, preset)
}

export function levelKey(name) {
    if (name === "Speaker" || name === "Headphone")
        return "output"
    if (name === "Mic" || name === "Voice" || name === "Game")
        return "channel"
    return "effect"
}

// Gate, compressor and limiter show their raw value; the others their
// display text and a share of the range, which a level without a range
// cannot give.
export function sendLevel(c, name, label, accessor, raw) {
    const value = accessor.value()
    let payload
    if (raw) {
        payload = { valtxt: String(value), value: value }
    } else {
        const maximum = accessor.maximuim()
        if (maximum === 0)
            return
        payload = { valtxt: c.displayText(accessor) + " dB", value: Math.round(100 * value / maximum) }
    }
    sendSettings(c, name, named(levelKey(label), label, payload))
}

export function sendMainOutput(c) {
    sendSettings(c, "mainout", { output: c.speakerSelected ? "Speaker" : "Headphone" })
}

export function sendMainVolume(c) {
    sendLevel(c, "mainoutvolenc", c.speakerSelected ? "Speaker" : "Headphone", c.bound.mainVolume, false)
}

export function sendLed(c) {
    sendSettings(c, "settingsled", { value: isOn(c.bound.ledBrightness) ? "High" : "Low" })
}

export function sendPanelMicMute(c) {
    sendSettings(c, "panelmicmute", { value: isOn(c.bound.micMute) })
}

// What the plug-in is told is what the connection last knew, so a mixer
// that went away while muted still counts as muted.
export function sendToPcMute(c, output, value) {
    if (output === "Voice")
        c.pcMuteVoiceVal = value
    else
        c.pcMuteStreamVal = value
    sendSettings(c, "topcmute", { output: output, value: value !== 0 })
}

function gameEffects(c) {
    return [c.bound.gameFxA, c.bound.gameFxB, c.bound.gameFxC]
}

function firstGameEffectOn(c) {
    return gameEffects(c).findIndex(isOn) + 1
}

// An empty current preset is announced again at the next selection.
export function sendGameFxSelection(c) {
    const effect = firstGameEffectOn(c)
    c.sentGameFxSelection = effect
    if (effect === 0) {
        sendSettings(c, "gamefxonoff", { effect: "Off" })
        for (let slot = 1; slot <= 3; ++slot)
            c.announced.delete(announcedKey("gamefxpreset", "Game Effect " + slot))
        c.app.gameFxCurrentPreset = ""
    } else {
        sendSettings(c, "gamefxonoff", { effect: "Game Effect " + effect })
    }
}

// Switching one effect on switches the one that was on off: two changes,
// one new selection.
export function mirrorGameFxSelection(c) {
    if (firstGameEffectOn(c) !== c.sentGameFxSelection)
        sendGameFxSelection(c)
}

// `tell` is sendPreset for an answer, announcePreset for a change.
export function sendGameFxCurrentPreset(c, tell) {
    const effect = firstGameEffectOn(c)
    if (effect === 0)
        return
    if (effect === 1 && c.app.gameFxCurrentPreset === "" && c.app.gameFxEffect1Preset !== "") {
        // Announced by the change itself.
        c.app.gameFxCurrentPreset = c.app.gameFxEffect1Preset
        return
    }
    tell(c, "gamefxpreset", "Game Effect " + effect, c.app.gameFxCurrentPreset)
}

function gameFxEffectPreset(c, effect) {
    return [c.app.gameFxEffect1Preset, c.app.gameFxEffect2Preset, c.app.gameFxEffect3Preset][effect - 1]
}

export function presetNames(list) {
    if (!Array.isArray(list))
        return []
    return list.map(entry => entry !== null && typeof entry === "object" ? String(entry.key) : "")
               .filter(name => name !== "")
}

function sendList(c, name, payload) {
    c.send({ event: "setList", action: c.actionPrefix + name, payload: payload })
}

function sendEffectList(c, name, effect, names) {
    if (names.length > 0)
        sendList(c, name, { effect: effect, preset: names })
}

// {"vendor": [...], "user": [...]}, "user" left out when empty; null when
// both are.
export function vendorUserPayload(vendorList, userList) {
    const vendor = presetNames(vendorList)
    const user = presetNames(userList)
    if (vendor.length === 0 && user.length === 0)
        return null
    const payload = { vendor: vendor }
    if (user.length > 0)
        payload.user = user
    return payload
}

function sendVendorUserList(c, name, vendorList, userList) {
    const payload = vendorUserPayload(vendorList, userList)
    if (payload !== null)
        sendList(c, name, payload)
}

export function sendMicSettingsList(c) {
    sendEffectList(c, "inputfxpreset", "EQ", presetNames(c.app.micSettingsPresetList))
}

// The QK20 has no second custom voice.
export function sendMicFxList(c) {
    const names = presetNames(c.app.micFxVoicePresetList)
    sendEffectList(c, "micfxpreset", "Voice Changer 1", c.qk10 ? names : names.filter(name => name !== "Custom 2"))
}

export function sendGameFxList(c) {
    sendVendorUserList(c, "gamefxpreset", c.app.gameVenderPresetList, c.app.gameUserPresetList)
}

export function sendHpMonitorList(c) {
    sendVendorUserList(c, "hpmonfxpreset", c.app.hpVenderPresetList, c.app.hpUserPresetList)
}

const streamChannelNames = ["Mic", "Voice", "Game"]

function streamPart(c, channel, part) {
    return c.bound["stream" + channel + part]
}

// Everything, in the order the plug-in expects.
export function refresh(c) {
    c.send({ event: "connected", payload: { isConnected: true } })
    c.send({ event: "setModel", payload: { value: c.modelType } })
    if (c.modelType === 0)
        return
    const b = c.bound
    sendMicSettingsList(c)
    sendMicFxList(c)
    sendGameFxList(c)
    sendHpMonitorList(c)
    sendPreset(c, "inputfxpreset", "EQ", c.app.micSettingsCurrentPreset)
    sendPreset(c, "micfxpreset", "Voice Changer 1", c.app.micEffectVo1CurrentPreset)
    sendGameFxCurrentPreset(c, sendPreset)
    sendPreset(c, "hpmonfxpreset", "", c.app.hpMonitorCurrentPreset)
    sendOnOff(c, "inputfxonoff", "Gate", b.gateOnf)
    sendOnOff(c, "inputfxonoff", "Comp", b.compOnf)
    sendOnOff(c, "inputfxonoff", "EQ", b.eqOnf)
    sendOnOff(c, "inputfxonoff", "Limiter", b.limiterOnf)
    sendOnOff(c, "micfxonoff", "Voice Changer 1", b.voiceChanger1)
    sendOnOff(c, "micfxonoff", "Voice Changer 2", b.voiceChanger2)
    sendOnOff(c, "hpmonfxonoff", "", b.monitorEq)
    sendGameFxSelection(c)
    sendPanelMicMute(c)
    for (const channel of streamChannelNames)
        sendChannel(c, "mxchmuteonoff", channel, streamPart(c, channel, "Mute"))
    for (const channel of streamChannelNames)
        sendChannel(c, "mxchknoblink", channel, streamPart(c, channel, "Link"))
    for (const channel of streamChannelNames.slice(1))
        sendChannel(c, "mxchfxonoff", channel, streamPart(c, channel, "Fx"))
    sendChannel(c, "mxmononoff", "", b.streamMonitor)
    sendMainOutput(c)
    sendLevel(c, "inputfxlevelenc", "Gate", b.gateLevel, true)
    sendLevel(c, "inputfxlevelenc", "Comp", b.compLevel, true)
    sendLevel(c, "inputfxlevelenc", "Limiter", b.limiterLevel, true)
    for (const channel of streamChannelNames)
        sendLevel(c, "mxchvolenc", channel, streamPart(c, channel, "Level"), false)
    sendLevel(c, "micmonvolenc", "", b.micMonitorLevel, false)
    sendLevel(c, "mainoutvolenc", "Speaker", c.speakerSelected ? b.mainVolume : b.idleVolume, false)
    sendLevel(c, "mainoutvolenc", "Headphone", c.speakerSelected ? b.idleVolume : b.mainVolume, false)
    sendLed(c)
    sendToPcMute(c, "Voice", b.toPcMuteVoice.value())
    sendToPcMute(c, "Streaming", b.toPcMuteStreaming.value())
    sendPanelMicMute(c)
}

// ---- Acting ----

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

// The binding a name of the plug-in stands for, among the table's own names
// only; null for any other.
function lookUp(table, name) {
    return typeof name === "string" && Object.prototype.hasOwnProperty.call(table, name)
        ? table[name] : null
}

function inputEffect(c, name) {
    const b = c.bound
    const found = lookUp({ "Gate": b.gateOnf, "Comp": b.compOnf, "EQ": b.eqOnf, "Limiter": b.limiterOnf }, name)
    return found
}

function inputLevel(c, name) {
    const b = c.bound
    const found = lookUp({ "Gate": b.gateLevel, "Comp": b.compLevel, "Limiter": b.limiterLevel }, name)
    return found
}

function streamChannel(name) {
    return streamChannelNames.includes(name) ? name : null
}

function gameEffect(c, name) {
    const b = c.bound
    const found = lookUp({ "Game Effect 1": b.gameFxA, "Game Effect 2": b.gameFxB, "Game Effect 3": b.gameFxC }, name)
    return found
}

function presetOf(payload) {
    return typeof payload.preset === "string" && payload.preset !== "" ? payload.preset : null
}

// Down switches on and marks the press; the release switches off only what
// the press found on.
function markedPress(c, event, accessor, mark) {
    if (event === "buttonDown") {
        if (!isOn(accessor)) {
            accessor.setValue(1)
            c[mark] = true
        }
    } else if (event === "buttonUp") {
        if (c[mark])
            c[mark] = false
        else
            switchOff(accessor)
    }
}

// A known preset other than the current one becomes current; the current
// one switches its effect.
function presetKey(payload, current, choose, effect) {
    const preset = presetOf(payload)
    if (preset === null)
        return
    if (preset !== current)
        choose(preset)
    else
        toggle(effect)
}

// A preset key whose preset is the shared state's `current`: a release picks
// it or switches its effect, a request is answered with it or the list.
function presetAction(c, event, payload, name, effect, current, effectSwitch, sendList) {
    if (event === "buttonUp") {
        presetKey(payload, c.app[current], preset => {
            sendPreset(c, name, effect, preset)
            c.app[current] = preset
        }, effectSwitch)
    } else if (event === "getSettings") {
        sendPreset(c, name, effect, c.app[current])
    } else {
        sendList(c)
    }
}

function micFxOnOff(c, event, payload) {
    const b = c.bound
    switch (payload.effect) {
    case "Voice Changer 1":
        if (event === "getSettings")
            sendOnOff(c, "micfxonoff", payload.effect, b.voiceChanger1)
        else
            markedPress(c, event, b.voiceChanger1, "micFxOnOffMarked")
        break
    case "Voice Changer 2":
        if (event === "getSettings") {
            sendOnOff(c, "micfxonoff", payload.effect, b.voiceChanger2)
        } else if (event === "buttonDown") {
            switchOff(b.effectButtonFunc2)
            toggle(b.voiceChanger2)
        }
        break
    case "SE":
        if (event === "buttonDown")
            b.soundEffect.setValue(1)
        else if (event === "buttonUp")
            b.soundEffect.setValue(0)
        break
    case "Echo":
        // Released before the timer ran out, echo stays on until it does.
        if (event === "buttonDown") {
            c.echoHeld = true
            b.echo.setValue(1)
            c.echoTimer.restart()
        } else if (event === "buttonUp") {
            c.echoHeld = false
            if (c.echoTimer.running)
                c.echoTimer.restart()
            else
                b.echo.setValue(0)
        }
        break
    }
}

function micFxPreset(c, event, payload) {
    if (payload.effect !== "Voice Changer 1")
        return
    if (event === "getSettings") {
        sendPreset(c, "micfxpreset", payload.effect, c.app.micEffectVo1CurrentPreset)
        return
    }
    if (event === "getlist") {
        sendMicFxList(c)
        return
    }
    const preset = presetOf(payload)
    if (preset === null)
        return
    const voiceChanger1 = c.bound.voiceChanger1
    if (event === "buttonDown") {
        if (!isOn(voiceChanger1)) {
            c.app.micEffectVo1CurrentPreset = preset
            c.micFxPresetMarked = true
            voiceChanger1.setValue(1)
        }
    } else if (event === "buttonUp") {
        if (!c.micFxPresetMarked) {
            if (preset === c.app.micEffectVo1CurrentPreset)
                voiceChanger1.setValue(0)
            else
                c.app.micEffectVo1CurrentPreset = preset
        }
        c.micFxPresetMarked = false
    }
}

function chooseGamePreset(c, preset) {
    sendPreset(c, "gamefxpreset", "Game Effect 1", preset)
    c.app.gameFxCurrentPreset = preset
}

function gameFxPresetUp(c, preset) {
    const current = c.app.gameFxCurrentPreset
    const [a, b, cc] = gameEffects(c)
    if (c.qk10) {
        if (preset !== current) {
            if (!isOn(a)) {
                if (isOn(b))
                    b.setValue(0)
                else
                    switchOff(cc)
                a.setValue(1)
            }
            chooseGamePreset(c, preset)
        } else if (!isOn(a)) {
            a.setValue(1)
            c.app.gameFxCurrentPreset = preset
        } else if (isOn(b)) {
            b.setValue(0)
        } else if (isOn(cc)) {
            cc.setValue(0)
        } else {
            toggle(a)
        }
    } else if (preset !== current) {
        chooseGamePreset(c, preset)
        switchOn(a)
    } else if (firstGameEffectOn(c) !== 0) {
        for (const effect of [a, b, cc])
            switchOff(effect)
    } else {
        toggle(a)
    }
}

function gameFxPreset(c, event, payload) {
    if (event === "getlist") {
        sendGameFxList(c)
        return
    }
    if (event === "getSettings") {
        if (gameEffect(c, payload.effect) !== null)
            sendPreset(c, "gamefxpreset", payload.effect, gameFxEffectPreset(c, Number(payload.effect.slice(-1))))
        return
    }
    const preset = presetOf(payload)
    if (preset === null)
        return
    if (event === "buttonDown") {
        if (firstGameEffectOn(c) === 0) {
            chooseGamePreset(c, preset)
            c.bound.gameFxA.setValue(1)
            c.gameFxPresetMarked = true
        }
    } else if (event === "buttonUp") {
        if (!c.gameFxPresetMarked)
            gameFxPresetUp(c, preset)
        c.gameFxPresetMarked = false
    }
}

function channelAction(c, name, event, payload, part, channels) {
    const channel = streamChannel(payload.channel)
    if (channel === null || !channels.includes(channel))
        return
    if (event === "buttonUp")
        toggle(streamPart(c, channel, part))
    else if (event === "getSettings")
        sendChannel(c, name, channel, streamPart(c, channel, part))
}

function selectOutput(c, speaker) {
    if (c.speakerSelected !== speaker)
        c.bound.monitorSelect.setValue(speaker ? 1 : 0)
}

// A key that toggles its binding at one event and tells its state when
// asked.
function switchKey(toggleEvent, binding, answer) {
    return { events: [toggleEvent, "getSettings"], handle: (c, event) => {
        if (event === toggleEvent)
            toggle(c.bound[binding])
        else
            answer(c)
    } }
}

const buttonUp = ["buttonUp"]
const buttonDown = ["buttonDown"]
const press = ["buttonDown", "buttonUp"]
const dial = ["dialRotate"]

// The actions, each with the events it handles; any other event of a known
// action is ignored like an unknown action.
export const actions = {
    "inputfxonoff": { events: ["buttonUp", "getSettings"], handle: (c, event, payload) => {
        const effect = inputEffect(c, payload.effect)
        if (effect === null)
            return
        if (event === "buttonUp")
            toggle(effect)
        else
            sendOnOff(c, "inputfxonoff", payload.effect, effect)
    } },
    "inputfxlevel": { events: buttonDown, handle: (c, event, payload) => {
        const level = inputLevel(c, payload.effect)
        if (level !== null)
            step(level, keyStep(payload.value))
    } },
    "inputfxpreset": { events: ["buttonUp", "getSettings", "getlist"], handle: (c, event, payload) => {
        if (payload.effect === "EQ")
            presetAction(c, event, payload, "inputfxpreset", "EQ", "micSettingsCurrentPreset", c.bound.eqOnf,
                         sendMicSettingsList)
    } },
    "micfxonoff": { events: ["buttonDown", "buttonUp", "getSettings"], handle: micFxOnOff },
    "micfxpreset": { events: ["buttonDown", "buttonUp", "getSettings", "getlist"], handle: micFxPreset },
    "gamefxonoff": { events: ["buttonDown", "buttonUp", "getSettings"], handle: (c, event, payload) => {
        if (event === "getSettings") {
            sendGameFxSelection(c)
            return
        }
        const effect = gameEffect(c, payload.effect)
        if (effect !== null)
            markedPress(c, event, effect, "gameFxOnOffMarked")
    } },
    "gamefxpreset": { events: ["buttonDown", "buttonUp", "getSettings", "getlist"], handle: gameFxPreset },
    "hpmonfxonoff": { events: buttonUp, handle: c => {
        toggle(c.bound.monitorEq)
    } },
    "hpmonfxpreset": { events: ["buttonUp", "getSettings", "getlist"], handle: (c, event, payload) => {
        presetAction(c, event, payload, "hpmonfxpreset", "", "hpMonitorCurrentPreset", c.bound.monitorEq,
                     sendHpMonitorList)
    } },
    "micmonvol": { events: buttonDown, handle: (c, event, payload) => {
        step(c.bound.micMonitorLevel, keyStep(payload.value))
    } },
    "panelmicmute": { events: ["buttonDown", "buttonUp", "getSettings"], handle: (c, event) => {
        if (event === "getSettings")
            sendPanelMicMute(c)
        else
            markedPress(c, event, c.bound.micMute, "panelMicMuteMarked")
    } },
    // The QK10 has no knob links.
    "mxchknoblink": { events: ["buttonUp", "getSettings"], handle: (c, event, payload) => {
        if (!c.qk10)
            channelAction(c, "mxchknoblink", event, payload, "Link", streamChannelNames)
    } },
    "mxchmuteonoff": { events: ["buttonUp", "getSettings"], handle: (c, event, payload) => {
        channelAction(c, "mxchmuteonoff", event, payload, "Mute", streamChannelNames)
    } },
    "mxchfxonoff": { events: ["buttonUp", "getSettings"], handle: (c, event, payload) => {
        channelAction(c, "mxchfxonoff", event, payload, "Fx", ["Voice", "Game"])
    } },
    "mxchvol": { events: buttonDown, handle: (c, event, payload) => {
        const channel = streamChannel(payload.channel)
        if (channel !== null)
            step(streamPart(c, channel, "Level"), keyStep(payload.value))
    } },
    "mxmononoff": switchKey("buttonUp", "streamMonitor",
                            c => { sendChannel(c, "mxmononoff", "", c.bound.streamMonitor) }),
    "mainout": switchKey("buttonDown", "monitorSelect", sendMainOutput),
    "mainoutvol": { events: buttonDown, handle: (c, event, payload) => {
        if (payload.output !== "Speaker" && payload.output !== "Headphone")
            return
        const steps = keyStep(payload.value)
        if (isNaN(steps))
            return
        selectOutput(c, payload.output === "Speaker")
        step(c.bound.mainVolume, steps)
    } },
    "settingsman": { events: buttonUp, handle: c => {
        c.openUserGuide()
    } },
    "settingsled": switchKey("buttonUp", "ledBrightness", sendLed),
    "inputfxlevelenc": { events: dial, handle: (c, event, payload) => {
        const level = inputLevel(c, payload.effect)
        if (level !== null)
            step(level, payload.ticks)
    } },
    "mxchvolenc": { events: dial, handle: (c, event, payload) => {
        const channel = streamChannel(payload.channel)
        if (channel !== null)
            step(streamPart(c, channel, "Level"), payload.ticks)
    } },
    "micmonvolenc": { events: dial, handle: (c, event, payload) => {
        if (payload.ticks !== 0)
            step(c.bound.micMonitorLevel, payload.ticks)
    } },
    "mainoutvolenc": { events: dial, handle: (c, event, payload) => {
        if (typeof payload.ticks !== "number" || !isFinite(payload.ticks))
            return
        selectOutput(c, payload.output === "Speaker")
        step(c.bound.mainVolume, payload.ticks)
    } },
    "topcmute": { events: ["buttonUp", "getSettings"], handle: (c, event, payload) => {
        const mute = lookUp({ "Voice": c.bound.toPcMuteVoice, "Streaming": c.bound.toPcMuteStreaming },
                            payload.output)
        if (mute === null)
            return
        if (event === "buttonUp")
            toggle(mute)
        else
            sendToPcMute(c, payload.output, mute.value())
    } }
}

// The entry of the table for an action message: its id carries the prefix
// and one of the table's own names, and the action handles the event; null
// otherwise.
export function actionOf(message, prefix) {
    if (typeof message.action !== "string" || !message.action.startsWith(prefix))
        return null
    const action = lookUp(actions, message.action.substring(prefix.length))
    return action !== null && action.events.includes(message.event) ? action : null
}

// A parsed action message handled; anything not understood is dropped.
export function dispatch(c, message) {
    const action = actionOf(message, c.actionPrefix)
    if (action === null)
        return
    const payload = message.payload === undefined ? {} : message.payload
    if (isObject(payload))
        action.handle(c, message.event, payload)
}
