import QtQuick
import QtTest
import vxframework 1.0
import qktest 1.0

// The plug-in's keys and dials on a simulated QK20.
StreamDeckActionsTestCase {
    name: "StreamDeckActionsQK20"
    mixer: "QK20"
    model: 2
    readonly property string guidePath: "/pa/interfaces/qk20/"

    function test_toggles_data() {
        return toggleRows(true)
    }

    function test_gamePresets_data() {
        const row = gamePresetRow
        const key = pressed
        return [
            row("all off: the press selects effect 1", [0, 0, 0], "", key("Bass"), [[0, 1]], [1, 0, 0], "Bass",
                "Bass"),
            row("another preset with B on", [0, 1, 0], "Bass", key("FPS"), [[0, 1]], [1, 0, 0], "FPS", "FPS"),
            row("another preset with A on", [1, 0, 0], "Bass", key("FPS"), [], [1, 0, 0], "FPS", "FPS"),
            row("the same preset with C on", [0, 0, 1], "Bass", key("Bass"), [[2, 0]], [0, 0, 0], "", ""),
            row("the same preset with A on", [1, 0, 0], "Bass", key("Bass"), [[0, 0]], [0, 0, 0], "", ""),
            row("the same preset released with all off", [0, 0, 0], "Bass", [["buttonUp", "Bass"]], [[0, 1]],
                [1, 0, 0], "Bass", "")
        ]
    }
}
