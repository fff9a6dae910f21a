import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/style"

// The home page in the real shell on the display: the number keys per
// model, the page the shell sets up for each model (panel, placement, the
// QK20's one-time set-up), and screenshots with the meters streaming.
ShellTestCase {
    name: "HomeShell"

    function keysym(text) {
        return text.charCodeAt(0)
    }

    function waitUntil(condition, ms) {
        const giveUp = Date.now() + ms
        while (!condition() && Date.now() < giveUp)
            wait(50)
        return condition()
    }

    // A key lost on a loaded X server is held once more; a key that
    // switched the slot did so once.
    function holdUntilSwitched(key, parameter) {
        const before = QKTestRig.parameter(parameter, 0)
        for (let attempt = 0; attempt < 3; ++attempt) {
            verify(QKTestRig.holdKey(shell, keysym(key), 100) >= 0)
            if (waitUntil(() => QKTestRig.parameter(parameter, 0) !== before, 3000))
                break
        }
        compare(QKTestRig.parameter(parameter, 0), before === 0 ? 1 : 0, "key " + key + " switched")
    }

    function slotWrites(from) {
        const slots = [VXParamID.PARAM_GAME_EFFECT_ONFA, VXParamID.PARAM_GAME_EFFECT_ONFB,
                       VXParamID.PARAM_GAME_EFFECT_ONFC]
        return QKTestRig.received().slice(from)
            .filter(r => r.kind === QKTestRig.SetParameter && slots.includes(r.id))
    }

    function test_key2InvertsSlotBOnTheQK10() {
        connect("QK10")
        const b = VXParamID.PARAM_GAME_EFFECT_ONFB
        holdUntilSwitched("2", b)
        holdUntilSwitched("2", b)
    }

    // "2" first, then "1": the key that does switch shows the keys reach
    // the page.
    function test_key2DoesNothingOnTheQK20() {
        connect("QK20")
        const from = QKTestRig.received().length
        verify(QKTestRig.holdKey(shell, keysym("2"), 100) >= 0)
        verify(QKTestRig.holdKey(shell, keysym("3"), 100) >= 0)
        holdUntilSwitched("1", VXParamID.PARAM_GAME_EFFECT_ONFA)
        wait(300)
        const written = slotWrites(from)
        compare(written.length, 1, JSON.stringify(written))
        compare(written[0].id, VXParamID.PARAM_GAME_EFFECT_ONFA)
    }

    function test_theShellSetsUpThePageForTheModel_data() {
        return [
            { tag: "QK10", mixer: "QK10", qk20: false, maker: true },
            { tag: "QK20", mixer: "QK20", qk20: true, maker: true },
            { tag: "collaboration QK10", mixer: "QK10 collaboration", qk20: false, maker: false }
        ]
    }

    function test_theShellSetsUpThePageForTheModel(data) {
        connect(data.mixer)
        const home = shell.homeView
        verify(home.visible)
        compare(findChild(home, "homeQK10").visible, !data.qk20)
        compare(findChild(home, "homeQK20").visible, data.qk20)
        compare(home.homeQK20.controllersSet, data.qk20, "the QK20's panel set up once")
        const block = findChild(home, "versionBlock")
        compare(block.x, data.maker ? Style.current.velmorVerX : Style.current.versionX)
        compare(block.y, data.maker ? Style.current.velmorVerY : Style.current.versionY)
        verify(findChild(home, "firmwareVersion").text.startsWith("Firmware : Boot: "))
        compare(findChild(home, "titleBar").visible, false, "no title bar")

        // The MIC SETTINGS button takes the user to the microphone page.
        mouseClick(findChild(home, "micSettingsButton"))
        tryCompare(shell.menuPanel, "activeButtonIndex", 1, 5000)
    }

    function test_screenshots_data() {
        return [
            { tag: "QK10", mixer: "QK10", name: "home_QK10", func2: 1 },
            { tag: "QK20", mixer: "QK20", name: "home_QK20", func2: 1 },
            { tag: "collaboration QK10, voice changer 2", mixer: "QK10 collaboration",
              name: "home_QK10_collaboration", func2: 0 }
        ]
    }

    function test_screenshots(data) {
        connect(data.mixer)
        shell.guideButton.checked = false
        const db = Array(68).fill(-600)
        db[0] = -150
        db[2] = -40
        verify(QKTestRig.setMeterValues(Array(68).fill(2026), db))
        const home = shell.homeView
        tryVerify(() => findChild(home, "micInputMeter").position > 0, 15000, "input meter streaming")
        tryVerify(() => findChild(home, "micOutputMeter").position > 0, 15000, "output meter streaming")
        home.setPrestA("Battle Royale Footsteps")
        home.setPrestB("FPS")
        home.setPrestC("Open World Ambience")
        QKApplication.micEffectVo1CurrentPreset = "Robot Voice"
        verify(QKTestRig.turnKnob(VXParamID.PARAM_GAME_EFFECT_ONFA, 0, 1))
        verify(QKTestRig.turnKnob(VXParamID.PARAM_PRESET_VOICE_ONF1, 0, 1))
        verify(QKTestRig.turnKnob(VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC2, 0, data.func2))
        wait(500)
        waitForRendering(shell.contentItem)
        verify(QKTestRig.saveScreenshot(shell, data.name) !== "")
        QKApplication.micEffectVo1CurrentPreset = ""
    }
}
