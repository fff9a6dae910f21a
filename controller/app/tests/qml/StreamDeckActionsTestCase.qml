import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/UserGuide.js" as UserGuide

// The plug-in's keys and dials over a real WebSocket, driving the simulated
// mixer through the real device layer: what the mixer receives and what the
// plug-in is told back, by rows shared by both models.
StreamDeckTestCase {
    id: actions

    readonly property int gameA: VXParamID.PARAM_GAME_EFFECT_ONFA
    readonly property int gameB: VXParamID.PARAM_GAME_EFFECT_ONFB
    readonly property int gameC: VXParamID.PARAM_GAME_EFFECT_ONFC

    function mixerValue(id) {
        return QKTestRig.parameter(id, 0)
    }

    // A knob link also moves the linked level on the mixer: only the
    // key's own replies count here.
    function repliesOf(name) {
        return distinct(takeReplies().filter(reply => reply[1] === name))
    }

    function test_toggles(data) {
        setOnMixer(data.id, 0)
        startRow()
        send(data.event, data.name, data.payload)
        tryVerify(() => writes().length > 0, 5000)
        settle(plugin)
        compare(writes(), [[data.id, 1]])
        compare(repliesOf(data.name), [["setSettings", data.name, data.reply(true)]])
        compare(mixerValue(data.id), 1)

        markReceived()
        send(data.event, data.name, data.payload)
        tryVerify(() => writes().length > 0, 5000)
        settle(plugin)
        compare(writes(), [[data.id, 0]])
        compare(repliesOf(data.name), [["setSettings", data.name, data.reply(false)]])
        compare(mixerValue(data.id), 0)

        if (data.noGetSettings)
            return
        send("getSettings", data.name, data.payload)
        tryVerify(() => plugin.messages.length > 0, 5000)
        settle(plugin)
        compare(takeReplies(), [["setSettings", data.name, data.reply(false)]])
    }

    function test_momentaryKeys_data() {
        return actions.momentaryRows()
    }

    function test_momentaryKeys(data) {
        for (const id of [actions.gameA, actions.gameB, actions.gameC])
            setOnMixer(id, 0)
        setOnMixer(data.id, data.values[0])
        startRow()
        send("buttonDown", data.name, data.payload)
        tryVerify(() => mixerValue(data.id) === data.values[1], 5000, "after the press")
        settle(plugin)
        compare(mixerValue(data.id), data.values[1])
        send("buttonUp", data.name, data.payload)
        settle(plugin)
        tryVerify(() => mixerValue(data.id) === data.values[2], 5000, "after the release")
        const expected = []
        if (data.values[1] !== data.values[0])
            expected.push([data.id, data.values[1]])
        if (data.values[2] !== data.values[1])
            expected.push([data.id, data.values[2]])
        compare(writes(), expected)
    }
    function test_levels_data() {
        return actions.levelRows()
    }

    function test_levels(data) {
        const [minimum, maximum] = range(data.id)
        verify(maximum > minimum + 8, "a range to move in")
        const start = Math.round((minimum + maximum) / 2)
        setOnMixer(data.id, start)
        startRow()
        send(data.event, data.name, data.payload)
        tryVerify(() => writes().length > 0, 5000)
        settle(plugin)
        const now = start + data.delta
        compare(writes(), [[data.id, now]])
        compare(mixerValue(data.id), now)
        const level = data.raw ? { valtxt: String(now), value: now }
                               : { valtxt: displayText(data.id) + " dB", value: Math.round(100 * now / maximum) }
        const payload = data.key === "" ? level : Object.assign({ [data.key]: data.label }, level)
        compare(distinct(takeReplies()), [["setSettings", data.reply, payload]])
    }

    // A level at an end of its range stays there.
    function test_levelsStayInsideTheirRange_data() {
        return actions.levelRows()
    }

    function test_levelsStayInsideTheirRange(data) {
        const [minimum, maximum] = range(data.id)
        const end = data.delta > 0 ? maximum : minimum
        setOnMixer(data.id, end)
        startRow()
        send(data.event, data.name, data.payload)
        settle(plugin)
        compare(writes(), [])
        compare(takeReplies(), [])
        compare(mixerValue(data.id), end)
    }

    function test_ignored_data() {
        return actions.ignoredRows(GmUtility.makerPrefix() + ".qk.")
    }

    function test_ignored(data) {
        plugin.sendTextMessage(data.text)
        settle(plugin)
        compare(takeReplies(), [])
        compare(writes(), [])
    }

    // Held briefly, echo stays on until a second after the release; held
    // past that second, it goes off at the release.
    function test_echo_data() {
        return [
            { tag: "held 0.3 s", held: 300, offAfterRelease: 1000 },
            { tag: "held 1.5 s", held: 1500, offAfterRelease: 0 }
        ]
    }

    function test_echo(data) {
        const echo = VXParamID.PARAM_ECHO_ONF
        setOnMixer(echo, 0)
        startRow()
        send("buttonDown", "micfxonoff", { effect: "Echo" })
        tryVerify(() => mixerValue(echo) === 1, 5000, "on at the press")
        wait(data.held)
        compare(mixerValue(echo), 1, "still on while held")
        const releasedAt = Date.now()
        send("buttonUp", "micfxonoff", { effect: "Echo" })
        if (data.offAfterRelease > 0) {
            wait(300)
            compare(mixerValue(echo), 1, "still on just after the release")
        }
        tryVerify(() => mixerValue(echo) === 0, 5000, "off")
        const offAfter = Date.now() - releasedAt
        if (data.offAfterRelease > 0)
            verify(offAfter >= 900, "off a second after the release, not after " + offAfter + " ms")
        else
            verify(offAfter < 900, "off at the release, not after " + offAfter + " ms")
        compare(writes(), [[echo, 1], [echo, 0]])
        settle(plugin)
        compare(distinct(takeReplies()), [["setSettings", "micfxonoff", { effect: "Echo", value: true }],
                                          ["setSettings", "micfxonoff", { effect: "Echo", value: false }]])
    }

    // The output is selected first; the volume then moves on it.
    function test_mainOutputVolume_data() {
        return [
            { tag: "speaker key while the headphone is selected", name: "mainoutvol", event: "buttonDown",
              payload: { output: "Speaker", value: "Up" }, select: 0, selected: 1,
              id: VXParamID.PARAM_MONITOR_SP_VOLUME, delta: 1, output: "Speaker" },
            { tag: "headphone dial while the speaker is selected", name: "mainoutvolenc", event: "dialRotate",
              payload: { output: "Headphone", ticks: -2 }, select: 1, selected: 0,
              id: VXParamID.PARAM_MONITOR_HP_VOLUME, delta: -2, output: "Headphone" },
            { tag: "speaker dial while selected", name: "mainoutvolenc", event: "dialRotate",
              payload: { output: "Speaker", ticks: 2 }, select: 1, selected: 1,
              id: VXParamID.PARAM_MONITOR_SP_VOLUME, delta: 2, output: "Speaker" },
            { tag: "another output name on the dial is the headphone", name: "mainoutvolenc", event: "dialRotate",
              payload: { output: "Line", ticks: 1 }, select: 1, selected: 0,
              id: VXParamID.PARAM_MONITOR_HP_VOLUME, delta: 1, output: "Headphone" }
        ]
    }

    function test_mainOutputVolume(data) {
        const select = VXParamID.PARAM_MONITOR_SELECT
        const [minimum, maximum] = range(data.id)
        const start = Math.round((minimum + maximum) / 2)
        setOnMixer(data.id, start)
        setOnMixer(select, data.select)
        startRow()
        send(data.event, data.name, data.payload)
        tryVerify(() => mixerValue(data.id) === start + data.delta, 5000)
        settle(plugin)
        const expected = data.select !== data.selected ? [[select, data.selected]] : []
        compare(writes(), expected.concat([[data.id, start + data.delta]]))
        const replies = distinct(takeReplies())
        compare(replies[replies.length - 1], ["setSettings", "mainoutvolenc", {
            output: data.output, valtxt: displayText(data.id) + " dB",
            value: Math.round(100 * (start + data.delta) / maximum) }])
        if (data.select !== data.selected)
            compare(replies[0], ["setSettings", "mainout", { output: data.output }])
    }

    // The main output key switches between speaker and headphone and
    // announces the volume of the one now selected.
    function test_mainOutputKey() {
        const select = VXParamID.PARAM_MONITOR_SELECT
        setOnMixer(select, 0)
        startRow()
        send("buttonDown", "mainout", {})
        tryVerify(() => mixerValue(select) === 1, 5000)
        settle(plugin)
        compare(writes(), [[select, 1]])
        const replies = distinct(takeReplies())
        compare(replies.map(reply => [reply[1], reply[2].output]),
                [["mainout", "Speaker"], ["mainoutvolenc", "Speaker"]])
        send("getSettings", "mainout", {})
        tryVerify(() => plugin.messages.length > 0, 5000)
        compare(takeReplies(), [["setSettings", "mainout", { output: "Speaker" }]])
    }

    function test_userGuide() {
        send("buttonUp", "settingsman", {})
        const expected = UserGuide.site + guidePath
        tryVerify(() => QKTestRig.lastOpenedUrl().toString() === expected, 5000, expected)
    }

    function test_gamePresets(data) {
        const ids = [actions.gameA, actions.gameB, actions.gameC]
        ids.forEach((id, index) => setOnMixer(id, data.on[index]))
        settle(plugin)
        QKApplication.gameFxCurrentPreset = data.current
        startRow()
        for (const [event, preset] of data.keys)
            send(event, "gamefxpreset", { preset: preset })
        tryVerify(() => ids.every((id, index) => mixerValue(id) === data.after[index]), 5000,
                  "game effects " + JSON.stringify(data.after))
        settle(plugin)
        compare(ids.map(id => mixerValue(id)), data.after)
        compare(QKApplication.gameFxCurrentPreset, data.currentAfter)
        compare(writes(), data.writes.map(([slot, wanted]) => [ids[slot], wanted]))
        const presets = takeReplies().filter(reply => reply[1] === "gamefxpreset").map(reply => reply[2])
        if (data.announced !== "")
            verify(presets.some(preset => preset.effect === "Game Effect 1" && preset.preset === data.announced),
                   JSON.stringify(presets))
    }

    // Keys that switch a parameter at each release (the main output's at
    // each press), on both models; the knob links only on the QK20.
    function toggleRows(qk20) {
        const onOff = (tag, name, key, label, id) => ({
            tag: tag, name: name, event: "buttonUp", payload: label === "" ? {} : { [key]: label }, id: id,
            reply: state => (label === "" ? { value: state } : { [key]: label, value: state })
        })
        const rows = [
            onOff("gate", "inputfxonoff", "effect", "Gate", VXParamID.PARAM_MIC_GATE_ONF),
            onOff("compressor", "inputfxonoff", "effect", "Comp", VXParamID.PARAM_MIC_COMP_ONF),
            onOff("EQ", "inputfxonoff", "effect", "EQ", VXParamID.PARAM_MIC_EQ_ONF),
            onOff("limiter", "inputfxonoff", "effect", "Limiter", VXParamID.PARAM_MIC_LIMITER_ONF),
            Object.assign(onOff("monitor EQ", "hpmonfxonoff", "effect", "", VXParamID.PARAM_MONITOR_EQ_ONF),
                          { noGetSettings: true }),
            onOff("stream mute Mic", "mxchmuteonoff", "channel", "Mic", VXParamID.PARAM_STREAMING_MIC_MUTE),
            onOff("stream mute Voice", "mxchmuteonoff", "channel", "Voice", VXParamID.PARAM_STREAMING_VOICE_MUTE),
            onOff("stream mute Game", "mxchmuteonoff", "channel", "Game", VXParamID.PARAM_STREAMING_GAME_MUTE),
            onOff("stream effect Voice", "mxchfxonoff", "channel", "Voice", VXParamID.PARAM_STREAMING_VOICE_FX),
            onOff("stream effect Game", "mxchfxonoff", "channel", "Game", VXParamID.PARAM_STREAMING_GAME_FX),
            onOff("stream monitor", "mxmononoff", "channel", "", VXParamID.PARAM_STREAMING_MONITOR),
            { tag: "LED", name: "settingsled", event: "buttonUp", payload: {}, id: VXParamID.PARAM_LED_BRIGHTNESS,
              reply: state => ({ value: state ? "High" : "Low" }) },
            onOff("to PC mute Voice", "topcmute", "output", "Voice", VXParamID.PARAM_TO_PC_MUTE_VOICE),
            onOff("to PC mute Streaming", "topcmute", "output", "Streaming", VXParamID.PARAM_TO_PC_MUTE_STREAMING)
        ]
        if (qk20) {
            rows.push(onOff("knob link Mic", "mxchknoblink", "channel", "Mic", VXParamID.PARAM_STREAMING_MIC_LINK),
                      onOff("knob link Voice", "mxchknoblink", "channel", "Voice", VXParamID.PARAM_STREAMING_VOICE_LINK),
                      onOff("knob link Game", "mxchknoblink", "channel", "Game", VXParamID.PARAM_STREAMING_GAME_LINK))
        }
        return rows
    }

    // Keys pressed and released: [value before, after the press, after the
    // release].
    function momentaryRows() {
        const vc1 = VXParamID.PARAM_PRESET_VOICE_ONF1
        const mute = VXParamID.PARAM_MIC_MUTE_ONF
        return [
            { tag: "voice changer 1 while off", name: "micfxonoff", payload: { effect: "Voice Changer 1" }, id: vc1,
              values: [0, 1, 1] },
            { tag: "voice changer 1 while on", name: "micfxonoff", payload: { effect: "Voice Changer 1" }, id: vc1,
              values: [1, 1, 0] },
            { tag: "SE", name: "micfxonoff", payload: { effect: "SE" }, id: VXParamID.PARAM_SE_ONF, values: [0, 1, 0] },
            { tag: "panel mute while off", name: "panelmicmute", payload: {}, id: mute, values: [0, 1, 1] },
            { tag: "panel mute while on", name: "panelmicmute", payload: {}, id: mute, values: [1, 1, 0] },
            { tag: "game effect 1 while off", name: "gamefxonoff", payload: { effect: "Game Effect 1" },
              id: actions.gameA, values: [0, 1, 1] },
            { tag: "game effect 2 while on", name: "gamefxonoff", payload: { effect: "Game Effect 2" },
              id: actions.gameB, values: [1, 1, 0] },
            { tag: "game effect 3 while off", name: "gamefxonoff", payload: { effect: "Game Effect 3" },
              id: actions.gameC, values: [0, 1, 1] }
        ]
    }

    // Levels moved by keys and dials from the middle of their range: the
    // raw forms of gate, compressor and limiter, the others as display text
    // and share of the range.
    function levelRows() {
        const gate = VXParamID.PARAM_MIC_GATE_LEVEL
        const monitor = VXParamID.PARAM_MIC_MONITOR_LEVEL
        return [
            { tag: "gate key down", name: "inputfxlevel", event: "buttonDown", payload: { effect: "Gate", value: "Down" },
              id: gate, delta: -1, reply: "inputfxlevelenc", key: "effect", label: "Gate", raw: true },
            { tag: "compressor key up", name: "inputfxlevel", event: "buttonDown", payload: { effect: "Comp", value: "Up" },
              id: VXParamID.PARAM_MIC_COMP_LEVEL, delta: 1, reply: "inputfxlevelenc", key: "effect", label: "Comp",
              raw: true },
            { tag: "limiter dial", name: "inputfxlevelenc", event: "dialRotate", payload: { effect: "Limiter", ticks: -2 },
              id: VXParamID.PARAM_MIC_LIMITER_LEVEL, delta: -2, reply: "inputfxlevelenc", key: "effect",
              label: "Limiter", raw: true },
            { tag: "stream Voice dial", name: "mxchvolenc", event: "dialRotate", payload: { channel: "Voice", ticks: 3 },
              id: VXParamID.PARAM_STREAMING_VOICE_LEVEL, delta: 3, reply: "mxchvolenc", key: "channel", label: "Voice",
              raw: false },
            { tag: "stream Game key", name: "mxchvol", event: "buttonDown", payload: { channel: "Game", value: "Down" },
              id: VXParamID.PARAM_STREAMING_GAME_LEVEL, delta: -1, reply: "mxchvolenc", key: "channel", label: "Game",
              raw: false },
            { tag: "mic monitor key", name: "micmonvol", event: "buttonDown", payload: { value: "Up" }, id: monitor,
              delta: 1, reply: "micmonvolenc", key: "", label: "", raw: false },
            { tag: "mic monitor dial", name: "micmonvolenc", event: "dialRotate", payload: { ticks: -4 }, id: monitor,
              delta: -4, reply: "micmonvolenc", key: "", label: "", raw: false }
        ]
    }

    // Messages that change nothing and send nothing, as JSON texts.
    function ignoredRows(prefix) {
        const message = (event, name, payload) => JSON.stringify({ event: event, action: prefix + name, payload: payload })
        const rows = [
            { tag: "0 ticks on the mic monitor", text: message("dialRotate", "micmonvolenc", { ticks: 0 }) },
            { tag: "text ticks", text: message("dialRotate", "micmonvolenc", { ticks: "3" }) },
            { tag: "no ticks", text: message("dialRotate", "mxchvolenc", { channel: "Mic" }) },
            { tag: "boolean ticks", text: message("dialRotate", "inputfxlevelenc", { effect: "Gate", ticks: true }) },
            { tag: "list ticks", text: message("dialRotate", "mxchvolenc", { channel: "Voice", ticks: [2] }) },
            { tag: "null ticks on the main volume", text: message("dialRotate", "mainoutvolenc",
                                                                   { output: "Speaker", ticks: null }) },
            { tag: "infinite ticks", text: '{"event": "dialRotate", "action": "' + prefix
                                           + 'micmonvolenc", "payload": {"ticks": 1e999}}' },
            { tag: "number as key value", text: message("buttonDown", "inputfxlevel", { effect: "Gate", value: 1 }) },
            { tag: "no key value", text: message("buttonDown", "micmonvol", {}) },
            { tag: "main volume of another output", text: message("buttonDown", "mainoutvol",
                                                                   { output: "Line", value: "Up" }) },
            { tag: "unknown effect", text: message("buttonUp", "inputfxonoff", { effect: "Reverb" }) },
            { tag: "unknown channel", text: message("buttonUp", "mxchmuteonoff", { channel: "Music" }) },
            { tag: "Mic has no stream effect", text: message("buttonUp", "mxchfxonoff", { channel: "Mic" }) },
            { tag: "wrong event for a toggle", text: message("buttonDown", "inputfxonoff", { effect: "Gate" }) }
        ]
        return rows
    }

    // Game presets on a key: [A, B, C] before, the current preset, the key
    // events, the writes as [slot, value] (the mixer's own rule switches the
    // other slots off when one goes on), [A, B, C] and the current preset
    // after, and the preset announced for game effect 1.
    function gamePresetRow(tag, on, current, keys, writes, after, currentAfter, announced) {
        return { tag: tag, on: on, current: current, keys: keys, writes: writes, after: after,
                 currentAfter: currentAfter, announced: announced }
    }

    function pressed(preset) {
        return [["buttonDown", preset], ["buttonUp", preset]]
    }
}
