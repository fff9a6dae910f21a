import QtQuick
import QtTest
import vxframework 1.0
import qktest 1.0

// The plug-in's keys and dials on a simulated QK10.
StreamDeckActionsTestCase {
    name: "StreamDeckActionsQK10"
    mixer: "QK10"
    model: 1
    readonly property string guidePath: "/pa/interfaces/qk10/"

    function test_toggles_data() {
        return toggleRows(false)
    }

    function test_gamePresets_data() {
        const row = gamePresetRow
        const key = pressed
        return [
            row("all off: the press selects effect 1", [0, 0, 0], "", key("Bass"), [[0, 1]], [1, 0, 0], "Bass",
                "Bass"),
            row("another preset with B on", [0, 1, 0], "Bass", key("FPS"), [[1, 0], [0, 1]], [1, 0, 0], "FPS", "FPS"),
            row("another preset with C on", [0, 0, 1], "Bass", key("FPS"), [[2, 0], [0, 1]], [1, 0, 0], "FPS", "FPS"),
            row("another preset with A on", [1, 0, 0], "Bass", key("FPS"), [], [1, 0, 0], "FPS", "FPS"),
            row("the same preset with B on", [0, 1, 0], "Bass", key("Bass"), [[0, 1]], [1, 0, 0], "Bass", ""),
            row("the same preset with A on", [1, 0, 0], "Bass", key("Bass"), [[0, 0]], [0, 0, 0], "", "")
        ]
    }

    // Voice changer 2 takes the second effect button from SE first.
    function test_voiceChanger2TakesTheButtonFromSE() {
        const func2 = VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC2
        const vc2 = VXParamID.PARAM_PRESET_VOICE_ONF2
        setOnMixer(func2, 1)
        setOnMixer(vc2, 0)
        startRow()
        send("buttonDown", "micfxonoff", { effect: "Voice Changer 2" })
        tryVerify(() => mixerValue(vc2) === 1, 5000)
        settle(plugin)
        compare(writes(), [[func2, 0], [vc2, 1]])
        compare(distinct(takeReplies()), [["setSettings", "micfxonoff", { effect: "Voice Changer 2", value: true }]])
        send("buttonDown", "micfxonoff", { effect: "Voice Changer 2" })
        tryVerify(() => mixerValue(vc2) === 0, 5000)
        settle(plugin)
        compare(writes(), [[func2, 0], [vc2, 1], [vc2, 0]])
    }

    // The QK10 has no knob links: the key neither acts nor answers.
    function test_knobLinkKeysAreIgnored_data() {
        return ["Mic", "Voice", "Game"].map(channel => ({ tag: channel, channel: channel }))
    }

    function test_knobLinkKeysAreIgnored(data) {
        send("buttonUp", "mxchknoblink", { channel: data.channel })
        send("getSettings", "mxchknoblink", { channel: data.channel })
        settle(plugin)
        compare(takeReplies(), [])
        compare(writes(), [])
    }
}
