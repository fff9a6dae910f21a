import QtQuick
import QtTest
import "qrc:/StreamDeckProtocol.mjs" as Protocol
import "StreamDeckFakeConnection.mjs" as Fake

// The Stream Deck protocol alone, with no window, server or device: each
// row's messages parsed and dispatched on a connection whose accessors keep
// a value, for each model; the exact messages out and the writes.
TestCase {
    name: "StreamDeckProtocol"

    function list(names) {
        return names.map(name => ({ key: name }))
    }

    // tag, models (1 QK10, 2 QK20), values of the bindings, shared state,
    // the plug-in's lines (Fake.message), the messages out, the writes.
    function row(tag, models, values, app, lines, out, writes) {
        return { tag: tag, models: models, values: values, app: app, lines: lines, out: out, writes: writes }
    }

    readonly property var both: [1, 2]

    function actionRows() {
        return [
            row("inputfxonoff toggles and answers", both, { compOnf: 1 }, {},
                ['buttonUp inputfxonoff {"effect": "Gate"}', 'buttonUp inputfxonoff {"effect": "Comp"}',
                 'getSettings inputfxonoff {"effect": "Gate"}'],
                ['{"event":"setSettings","action":"inputfxonoff","payload":{"effect":"Gate","value":true}}'],
                [["gateOnf", 1], ["compOnf", 0]]),
            row("inputfxlevel steps by one and stays in range", both, { gateLevel: 40, limiterLevel: 0 }, {},
                ['buttonDown inputfxlevel {"effect": "Gate", "value": "Up"}',
                 'buttonDown inputfxlevel {"effect": "Comp", "value": "Up"}',
                 'buttonDown inputfxlevel {"effect": "Limiter", "value": "Down"}',
                 'buttonDown inputfxlevel {"effect": "EQ", "value": "Up"}'],
                [], [["compLevel", 1]]),
            row("inputfxpreset picks, toggles, answers and lists", both, {},
                { micSettingsCurrentPreset: "Flat", micSettingsPresetList: list(["Flat", "Warm"]) },
                ['buttonUp inputfxpreset {"effect": "EQ", "preset": "Warm"}',
                 'buttonUp inputfxpreset {"effect": "EQ", "preset": "Warm"}',
                 'getSettings inputfxpreset {"effect": "EQ"}', 'getlist inputfxpreset {"effect": "EQ"}'],
                ['{"event":"setSettings","action":"inputfxpreset","payload":{"effect":"EQ","preset":"Warm"}}',
                 '{"event":"setSettings","action":"inputfxpreset","payload":{"effect":"EQ","preset":"Warm"}}',
                 '{"event":"setList","action":"inputfxpreset","payload":{"effect":"EQ","preset":["Flat","Warm"]}}'],
                [["eqOnf", 1]]),
            row("micfxonoff: voice changer 1 pressed while off stays on", both, {}, {},
                ['buttonDown micfxonoff {"effect": "Voice Changer 1"}',
                 'buttonUp micfxonoff {"effect": "Voice Changer 1"}',
                 'getSettings micfxonoff {"effect": "Voice Changer 1"}'],
                ['{"event":"setSettings","action":"micfxonoff","payload":{"effect":"Voice Changer 1","value":true}}'],
                [["voiceChanger1", 1]]),
            row("micfxonoff: voice changer 1 pressed while on goes off at release", both, { voiceChanger1: 1 }, {},
                ['buttonDown micfxonoff {"effect": "Voice Changer 1"}',
                 'buttonUp micfxonoff {"effect": "Voice Changer 1"}'],
                [], [["voiceChanger1", 0]]),
            row("micfxonoff: voice changer 2 takes the button from SE", both, { effectButtonFunc2: 1 }, {},
                ['buttonDown micfxonoff {"effect": "Voice Changer 2"}',
                 'buttonUp micfxonoff {"effect": "Voice Changer 2"}',
                 'getSettings micfxonoff {"effect": "Voice Changer 2"}'],
                ['{"event":"setSettings","action":"micfxonoff","payload":{"effect":"Voice Changer 2","value":true}}'],
                [["effectButtonFunc2", 0], ["voiceChanger2", 1]]),
            row("micfxonoff: SE while held, echo on its timer", both, {}, {},
                ['buttonDown micfxonoff {"effect": "SE"}', 'buttonUp micfxonoff {"effect": "SE"}',
                 'buttonDown micfxonoff {"effect": "Echo"}'],
                [], [["soundEffect", 1], ["soundEffect", 0], ["echo", 1]]),
            row("micfxpreset: pressed while off makes it current and switches on", both, {},
                { micEffectVo1CurrentPreset: "Robot", micFxVoicePresetList: list(["Robot", "Custom 2"]) },
                ['buttonDown micfxpreset {"effect": "Voice Changer 1", "preset": "Alien"}',
                 'buttonUp micfxpreset {"effect": "Voice Changer 1", "preset": "Alien"}',
                 'buttonUp micfxpreset {"effect": "Voice Changer 1", "preset": "Alien"}',
                 'getSettings micfxpreset {"effect": "Voice Changer 1"}'],
                ['{"event":"setSettings","action":"micfxpreset","payload":{"effect":"Voice Changer 1","preset":"Alien"}}'],
                [["voiceChanger1", 1], ["voiceChanger1", 0]]),
            row("micfxpreset: the QK10 lists its second custom voice", [1], {},
                { micFxVoicePresetList: list(["Robot", "Custom 2"]) },
                ['getlist micfxpreset {"effect": "Voice Changer 1"}'],
                ['{"event":"setList","action":"micfxpreset","payload":{"effect":"Voice Changer 1","preset":["Robot","Custom 2"]}}'],
                []),
            row("micfxpreset: the QK20 leaves it out", [2], {},
                { micFxVoicePresetList: list(["Robot", "Custom 2"]) },
                ['getlist micfxpreset {"effect": "Voice Changer 1"}'],
                ['{"event":"setList","action":"micfxpreset","payload":{"effect":"Voice Changer 1","preset":["Robot"]}}'],
                []),
            row("gamefxonoff: pressed while off stays on, answers the selection", both, {}, {},
                ['buttonDown gamefxonoff {"effect": "Game Effect 2"}',
                 'buttonUp gamefxonoff {"effect": "Game Effect 2"}', "getSettings gamefxonoff"],
                ['{"event":"setSettings","action":"gamefxonoff","payload":{"effect":"Game Effect 2"}}'],
                [["gameFxB", 1]]),
            row("gamefxonoff: every effect off answers Off", both, {}, { gameFxCurrentPreset: "Arena" },
                ["getSettings gamefxonoff"],
                ['{"event":"setSettings","action":"gamefxonoff","payload":{"effect":"Off"}}'], []),
            row("gamefxpreset: pressed with every effect off goes to effect 1", both, {}, {},
                ['buttonDown gamefxpreset {"preset": "Arena"}', 'buttonUp gamefxpreset {"preset": "Arena"}'],
                ['{"event":"setSettings","action":"gamefxpreset","payload":{"effect":"Game Effect 1","preset":"Arena"}}'],
                [["gameFxA", 1]]),
            row("gamefxpreset: QK10, another preset with B on", [1], { gameFxB: 1 }, { gameFxCurrentPreset: "Arena" },
                ['buttonUp gamefxpreset {"preset": "Music"}'],
                ['{"event":"setSettings","action":"gamefxpreset","payload":{"effect":"Game Effect 1","preset":"Music"}}'],
                [["gameFxB", 0], ["gameFxA", 1]]),
            row("gamefxpreset: QK10, the same preset with C on", [1], { gameFxA: 1, gameFxC: 1 },
                { gameFxCurrentPreset: "Arena" },
                ['buttonUp gamefxpreset {"preset": "Arena"}'], [], [["gameFxC", 0]]),
            row("gamefxpreset: QK20, another preset with B on", [2], { gameFxB: 1 }, { gameFxCurrentPreset: "Arena" },
                ['buttonUp gamefxpreset {"preset": "Music"}'],
                ['{"event":"setSettings","action":"gamefxpreset","payload":{"effect":"Game Effect 1","preset":"Music"}}'],
                [["gameFxA", 1]]),
            row("gamefxpreset: QK20, the same preset switches every effect off", [2], { gameFxA: 1, gameFxC: 1 },
                { gameFxCurrentPreset: "Arena" },
                ['buttonUp gamefxpreset {"preset": "Arena"}'], [], [["gameFxA", 0], ["gameFxC", 0]]),
            row("gamefxpreset answers a slot's preset and the lists", both, {},
                { gameFxEffect3Preset: "Racing", gameVenderPresetList: list(["Arena"]), gameUserPresetList: list([]) },
                ['getSettings gamefxpreset {"effect": "Game Effect 3"}', "getlist gamefxpreset",
                 'getSettings gamefxpreset {"effect": "Game Effect 4"}'],
                ['{"event":"setSettings","action":"gamefxpreset","payload":{"effect":"Game Effect 3","preset":"Racing"}}',
                 '{"event":"setList","action":"gamefxpreset","payload":{"vendor":["Arena"]}}'], []),
            row("hpmonfxonoff toggles", both, {}, {}, ["buttonUp hpmonfxonoff", "buttonDown hpmonfxonoff"], [],
                [["monitorEq", 1]]),
            row("hpmonfxpreset picks, toggles and lists", both, {},
                { hpMonitorCurrentPreset: "Music", hpVenderPresetList: list(["Music"]), hpUserPresetList: list(["Mine"]) },
                ['buttonUp hpmonfxpreset {"preset": "Movie"}', 'buttonUp hpmonfxpreset {"preset": "Movie"}',
                 "getSettings hpmonfxpreset", "getlist hpmonfxpreset"],
                ['{"event":"setSettings","action":"hpmonfxpreset","payload":{"preset":"Movie"}}',
                 '{"event":"setSettings","action":"hpmonfxpreset","payload":{"preset":"Movie"}}',
                 '{"event":"setList","action":"hpmonfxpreset","payload":{"vendor":["Music"],"user":["Mine"]}}'],
                [["monitorEq", 1]]),
            row("micmonvol steps by one", both, { micMonitorLevel: 100 }, {},
                ['buttonDown micmonvol {"value": "Down"}', 'buttonDown micmonvol {"value": 1}'], [],
                [["micMonitorLevel", 99]]),
            row("panelmicmute pressed while on goes off at release", both, { micMute: 1 }, {},
                ["buttonDown panelmicmute", "buttonUp panelmicmute", "getSettings panelmicmute"],
                ['{"event":"setSettings","action":"panelmicmute","payload":{"value":false}}'], [["micMute", 0]]),
            row("mxchknoblink: the QK10 neither acts nor answers", [1], {}, {},
                ['buttonUp mxchknoblink {"channel": "Mic"}', 'getSettings mxchknoblink {"channel": "Mic"}'], [], []),
            row("mxchknoblink: the QK20 toggles and answers", [2], { streamVoiceLink: 1 }, {},
                ['buttonUp mxchknoblink {"channel": "Voice"}', 'getSettings mxchknoblink {"channel": "Voice"}'],
                ['{"event":"setSettings","action":"mxchknoblink","payload":{"channel":"Voice","value":false}}'],
                [["streamVoiceLink", 0]]),
            row("mxchmuteonoff toggles and answers", both, {}, {},
                ['buttonUp mxchmuteonoff {"channel": "Game"}', 'getSettings mxchmuteonoff {"channel": "Game"}',
                 'buttonUp mxchmuteonoff {"channel": "Line"}'],
                ['{"event":"setSettings","action":"mxchmuteonoff","payload":{"channel":"Game","value":true}}'],
                [["streamGameMute", 1]]),
            row("mxchfxonoff: voice and game only", both, {}, {},
                ['buttonUp mxchfxonoff {"channel": "Voice"}', 'buttonUp mxchfxonoff {"channel": "Mic"}',
                 'getSettings mxchfxonoff {"channel": "Voice"}'],
                ['{"event":"setSettings","action":"mxchfxonoff","payload":{"channel":"Voice","value":true}}'],
                [["streamVoiceFx", 1]]),
            row("mxchvol steps by one", both, { streamMicLevel: 127 }, {},
                ['buttonDown mxchvol {"channel": "Mic", "value": "Up"}',
                 'buttonDown mxchvol {"channel": "Game", "value": "Up"}'], [], [["streamGameLevel", 1]]),
            row("mxmononoff toggles and answers", both, {}, {},
                ["buttonUp mxmononoff", "getSettings mxmononoff"],
                ['{"event":"setSettings","action":"mxmononoff","payload":{"value":true}}'], [["streamMonitor", 1]]),
            row("mainout toggles and answers", both, {}, {},
                ["buttonDown mainout", "buttonUp mainout", "getSettings mainout"],
                ['{"event":"setSettings","action":"mainout","payload":{"output":"Headphone"}}'], [["monitorSelect", 1]]),
            row("mainoutvol selects the output, then steps", both, { mainVolume: 10 }, {},
                ['buttonDown mainoutvol {"output": "Speaker", "value": "Up"}',
                 'buttonDown mainoutvol {"output": "Line", "value": "Up"}'], [],
                [["monitorSelect", 1], ["mainVolume", 11]]),
            row("settingsman opens the user guide", both, {}, {}, ["buttonUp settingsman", "buttonDown settingsman"],
                [], []),
            row("settingsled toggles and answers", both, { ledBrightness: 1 }, {},
                ["buttonUp settingsled", "getSettings settingsled"],
                ['{"event":"setSettings","action":"settingsled","payload":{"value":"Low"}}'], [["ledBrightness", 0]]),
            row("inputfxlevelenc moves by ticks inside the range", both, { compLevel: 38 }, {},
                ['dialRotate inputfxlevelenc {"effect": "Comp", "ticks": 5}',
                 'dialRotate inputfxlevelenc {"effect": "Gate", "ticks": -3}'], [], [["compLevel", 40]]),
            row("mxchvolenc moves by ticks", both, { streamVoiceLevel: 60 }, {},
                ['dialRotate mxchvolenc {"channel": "Voice", "ticks": 4}'], [], [["streamVoiceLevel", 64]]),
            row("micmonvolenc ignores 0 ticks and ticks that are no number", both, { micMonitorLevel: 100 }, {},
                ['dialRotate micmonvolenc {"ticks": 0}', 'dialRotate micmonvolenc {"ticks": "2"}',
                 'dialRotate micmonvolenc {"ticks": -2}'], [], [["micMonitorLevel", 98]]),
            row("mainoutvolenc: anything but Speaker is the headphone", both, { monitorSelect: 1, mainVolume: 5 }, {},
                ['dialRotate mainoutvolenc {"output": "Line", "ticks": 2}'], [],
                [["monitorSelect", 0], ["mainVolume", 7]]),
            row("topcmute toggles and answers", both, {}, {},
                ['buttonUp topcmute {"output": "Streaming"}', 'getSettings topcmute {"output": "Streaming"}',
                 'buttonUp topcmute {"output": "Game"}'],
                ['{"event":"setSettings","action":"topcmute","payload":{"output":"Streaming","value":true}}'],
                [["toPcMuteStreaming", 1]]),
            row("names that are no action of the table", both, {}, {},
                ["buttonUp constructor", "buttonUp __proto__", "buttonUp toString", "buttonUp hasOwnProperty",
                 "getSettings valueOf", "buttonUp nosuchaction"], [], []),
            row("events an action does not handle", both, {}, {},
                ['buttonDown inputfxonoff {"effect": "Gate"}', 'dialRotate topcmute {"output": "Voice"}',
                 'getlist settingsled', 'registerDevice mainout'], [], [])
        ]
    }

    function test_actions_data() {
        const rows = []
        for (const r of actionRows())
            for (const model of r.models)
                rows.push(Object.assign({}, r, { tag: (model === 1 ? "QK10: " : "QK20: ") + r.tag, model: model }))
        return rows
    }

    function test_actions(data) {
        const c = Fake.connection(data.model, data.values, data.app)
        for (const line of data.lines) {
            const message = Protocol.parse(Fake.message(line))
            verify(message !== null, line)
            Protocol.dispatch(c, message)
        }
        compare(c.sent, data.out.map(Fake.expected))
        compare(c.writes, data.writes)
    }

    function test_theUserGuideOpensOnRelease() {
        const c = Fake.connection(1, {}, {})
        Protocol.dispatch(c, Protocol.parse(Fake.message("buttonDown settingsman")))
        compare(c.guideOpened, 0)
        Protocol.dispatch(c, Protocol.parse(Fake.message("buttonUp settingsman")))
        compare(c.guideOpened, 1)
    }

    function test_whatTheParserDrops_data() {
        return ["", "not json", "[]", "[{}]", "null", "5", "\"text\"", "{", "{\"event\": \"buttonUp\"}x"]
            .map(text => ({ tag: text, text: text }))
    }

    function test_whatTheParserDrops(data) {
        compare(Protocol.parse(data.text), null)
    }

    function test_actionIdsNeedThePrefixAndAnOwnNameOfTheTable_data() {
        return [
            { tag: "own name", action: Fake.prefix + "mainout", event: "buttonDown", known: true },
            { tag: "no prefix", action: "mainout", event: "buttonDown", known: false },
            { tag: "other prefix", action: "other.qk.mainout", event: "buttonDown", known: false },
            { tag: "inherited name", action: Fake.prefix + "constructor", event: "buttonDown", known: false },
            { tag: "prototype", action: Fake.prefix + "__proto__", event: "buttonDown", known: false },
            { tag: "not a text", action: 5, event: "buttonDown", known: false },
            { tag: "event not handled", action: Fake.prefix + "mainout", event: "buttonUp", known: false }
        ]
    }

    function test_actionIdsNeedThePrefixAndAnOwnNameOfTheTable(data) {
        compare(Protocol.actionOf({ event: data.event, action: data.action }, Fake.prefix) !== null, data.known)
    }

    function test_theTableHoldsTheTwentyFiveActions() {
        compare(Object.keys(Protocol.actions).sort(), [
            "gamefxonoff", "gamefxpreset", "hpmonfxonoff", "hpmonfxpreset", "inputfxlevel", "inputfxlevelenc",
            "inputfxonoff", "inputfxpreset", "mainout", "mainoutvol", "mainoutvolenc", "micfxonoff", "micfxpreset",
            "micmonvol", "micmonvolenc", "mxchfxonoff", "mxchknoblink", "mxchmuteonoff", "mxchvol", "mxchvolenc",
            "mxmononoff", "panelmicmute", "settingsled", "settingsman", "topcmute"])
    }

    // The refresh, in order, for a model; a QK10 and a QK20 differ only in
    // the voice list's second custom voice.
    function test_theRefreshOrder_data() {
        return [{ tag: "QK10", model: 1, voices: ["Robot", "Custom 2"] },
                { tag: "QK20", model: 2, voices: ["Robot"] }]
    }

    function test_theRefreshOrder(data) {
        const c = Fake.connection(data.model, { gateOnf: 1, gameFxB: 1, monitorSelect: 1, mainVolume: 96,
                                                idleVolume: 32, gateLevel: 12, toPcMuteVoice: 1 }, {
            micSettingsPresetList: list(["Flat"]), micFxVoicePresetList: list(["Robot", "Custom 2"]),
            gameVenderPresetList: list(["Arena"]), gameUserPresetList: list(["Mine"]),
            hpVenderPresetList: list(["Music"]), micSettingsCurrentPreset: "Flat",
            micEffectVo1CurrentPreset: "Robot", gameFxCurrentPreset: "Arena", hpMonitorCurrentPreset: "Music"
        })
        Protocol.refresh(c)
        const level = (key, name, valtxt, value) => {
            const payload = {}
            if (name !== "")
                payload[key] = name
            return JSON.stringify(Object.assign(payload, { valtxt: valtxt, value: value }))
        }
        const s = (action, payload) => '{"event":"setSettings","action":"' + action + '","payload":' + payload + '}'
        compare(c.sent, [
            '{"event":"connected","payload":{"isConnected":true}}',
            '{"event":"setModel","payload":{"value":' + data.model + '}}',
            '{"event":"setList","action":"inputfxpreset","payload":{"effect":"EQ","preset":["Flat"]}}',
            '{"event":"setList","action":"micfxpreset","payload":{"effect":"Voice Changer 1","preset":'
                + JSON.stringify(data.voices) + '}}',
            '{"event":"setList","action":"gamefxpreset","payload":{"vendor":["Arena"],"user":["Mine"]}}',
            '{"event":"setList","action":"hpmonfxpreset","payload":{"vendor":["Music"]}}',
            s("inputfxpreset", '{"effect":"EQ","preset":"Flat"}'),
            s("micfxpreset", '{"effect":"Voice Changer 1","preset":"Robot"}'),
            s("gamefxpreset", '{"effect":"Game Effect 2","preset":"Arena"}'),
            s("hpmonfxpreset", '{"preset":"Music"}'),
            s("inputfxonoff", '{"effect":"Gate","value":true}'),
            s("inputfxonoff", '{"effect":"Comp","value":false}'),
            s("inputfxonoff", '{"effect":"EQ","value":false}'),
            s("inputfxonoff", '{"effect":"Limiter","value":false}'),
            s("micfxonoff", '{"effect":"Voice Changer 1","value":false}'),
            s("micfxonoff", '{"effect":"Voice Changer 2","value":false}'),
            s("hpmonfxonoff", '{"value":false}'),
            s("gamefxonoff", '{"effect":"Game Effect 2"}'),
            s("panelmicmute", '{"value":false}'),
            s("mxchmuteonoff", '{"channel":"Mic","value":false}'),
            s("mxchmuteonoff", '{"channel":"Voice","value":false}'),
            s("mxchmuteonoff", '{"channel":"Game","value":false}'),
            s("mxchknoblink", '{"channel":"Mic","value":false}'),
            s("mxchknoblink", '{"channel":"Voice","value":false}'),
            s("mxchknoblink", '{"channel":"Game","value":false}'),
            s("mxchfxonoff", '{"channel":"Voice","value":false}'),
            s("mxchfxonoff", '{"channel":"Game","value":false}'),
            s("mxmononoff", '{"value":false}'),
            s("mainout", '{"output":"Speaker"}'),
            s("inputfxlevelenc", level("effect", "Gate", "12", 12)),
            s("inputfxlevelenc", level("effect", "Comp", "0", 0)),
            s("inputfxlevelenc", level("effect", "Limiter", "0", 0)),
            s("mxchvolenc", level("channel", "Mic", "-64 dB", 0)),
            s("mxchvolenc", level("channel", "Voice", "-64 dB", 0)),
            s("mxchvolenc", level("channel", "Game", "-64 dB", 0)),
            s("micmonvolenc", level("effect", "", "-64 dB", 0)),
            s("mainoutvolenc", level("output", "Speaker", "32 dB", 76)),
            s("mainoutvolenc", level("output", "Headphone", "-32 dB", 25)),
            s("settingsled", '{"value":"Low"}'),
            s("topcmute", '{"output":"Voice","value":true}'),
            s("topcmute", '{"output":"Streaming","value":false}'),
            s("panelmicmute", '{"value":false}')
        ].map(Fake.expected))
        compare(c.sent.length, 42)
        compare(c.pcMuteVoiceVal, 1)
    }

    function test_withoutAModelTheRefreshIsConnectedAndModelNone() {
        const c = Fake.connection(0, {}, {})
        Protocol.refresh(c)
        compare(c.sent, ['{"event":"connected","payload":{"isConnected":true}}',
                         '{"event":"setModel","payload":{"value":0}}'])
    }

    // A pick the pages echo through the shared state is told once; a
    // request is always answered; a selection of Off forgets what was told.
    function test_onePickIsToldOnce() {
        const c = Fake.connection(2, {}, {})
        Protocol.dispatch(c, Protocol.parse(Fake.message('buttonUp gamefxpreset {"preset": "Arena"}')))
        c.bound.gameFxA.current = 1
        Protocol.sendGameFxCurrentPreset(c, Protocol.announcePreset)
        Protocol.announcePreset(c, "gamefxpreset", "Game Effect 1", "Arena")
        const arena = Fake.expected(
            '{"event":"setSettings","action":"gamefxpreset","payload":{"effect":"Game Effect 1","preset":"Arena"}}')
        compare(c.sent, [arena])
        Protocol.dispatch(c, Protocol.parse(Fake.message('getSettings gamefxpreset {"effect": "Game Effect 1"}')))
        compare(c.sent, [arena], "the slot's own preset is empty")
        c.app.gameFxEffect1Preset = "Arena"
        Protocol.dispatch(c, Protocol.parse(Fake.message('getSettings gamefxpreset {"effect": "Game Effect 1"}')))
        compare(c.sent, [arena, arena])
        c.bound.gameFxA.current = 0
        Protocol.mirrorGameFxSelection(c)
        c.bound.gameFxA.current = 1
        Protocol.announcePreset(c, "gamefxpreset", "Game Effect 1", "Arena")
        compare(c.sent, [arena, arena,
                         Fake.expected('{"event":"setSettings","action":"gamefxonoff","payload":{"effect":"Off"}}'),
                         arena])
    }
}
