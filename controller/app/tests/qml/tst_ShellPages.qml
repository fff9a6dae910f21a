import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/style"

// The real shell's pages and keys on the display: what every page change
// does, and the shortcut table per platform, typed on the X server.
ShellTestCase {
    name: "ShellPages"

    readonly property int controlKey: 0xffe3
    readonly property int shiftKey: 0xffe1
    readonly property int superKey: 0xffeb
    readonly property int tabKey: 0xff09
    readonly property var guideKeys: ["homeGuide", "micSettingsGuide", "micFxGuide", "gameFxGuide",
                                      "headPhoneMonitorGuide", "streamOutputMixerGuide"]

    function keysym(text) {
        return text.charCodeAt(0)
    }

    function pageShown() {
        const shown = shell.pages.filter(page => page.visible)
        compare(shown.length, 1, "exactly one page shows")
        return shell.pages.indexOf(shown[0])
    }

    function test_everyPageChangeAppliesItsDuties_data() {
        return [{ tag: "QK10", mixer: "QK10", collabo: false },
                { tag: "collaboration QK10", mixer: "QK10 collaboration", collabo: true }]
    }

    function test_everyPageChangeAppliesItsDuties(data) {
        connect(data.mixer)
        compare(Style.current.collabo, data.collabo)
        const tabY = [8, 65, 114, 163, 212, 261, 329]
        for (const key of guideKeys)
            shell.store[key] = false
        const tab = findChild(shell.contentItem, "collaborationTab")
        const row = shell.backgroundRow
        for (let page = 6; page >= 0; --page) {
            shell.selectPage(page)
            compare(shell.menuPanel.activeButtonIndex, page)
            compare(pageShown(), page)
            compare(String(shell.backgroundImage.source), Style.current.bkgPathArray[row * 7 + page])
            compare(shell.guideButton.visible, page < 6)
            if (page < 6) {
                verify(shell.guideButton.checked, "the first visit shows the guide")
                verify(shell.store[guideKeys[page]])
                shell.guideButton.checked = false
            }
            compare(tab.y, tabY[page])
            compare(tab.visible, data.collabo && page !== 0)
        }
        compare([tab.x, tab.width, tab.height], [64, 74, 109])
        shell.selectPage(3)
        verify(!shell.guideButton.checked, "a second visit leaves the guide off")
    }

    function test_theShortcutsPerPlatform_data() {
        const linux = "linux"
        const mac = "osx"
        return [
            { tag: "next page", os: linux, keys: [controlKey, tabKey], from: 0, to: 1, next: true },
            { tag: "next page wraps", os: linux, keys: [controlKey, tabKey], from: 6, to: 0, next: true },
            { tag: "no previous page", os: linux, keys: [controlKey, shiftKey, keysym("[")], from: 2, to: 2 },
            { tag: "home", os: linux, keys: [controlKey, keysym("h")], from: 3, to: 0 },
            { tag: "macOS next page", os: mac, keys: [controlKey, shiftKey, keysym("]")], from: 2, to: 3, next: true },
            { tag: "macOS previous page wraps", os: mac, keys: [controlKey, shiftKey, keysym("[")], from: 0, to: 6 },
            { tag: "macOS home", os: mac, keys: [superKey, keysym("h")], from: 3, to: 0 },
            { tag: "macOS Control+H", os: mac, keys: [controlKey, keysym("h")], from: 3, to: 3 }
        ]
    }

    function test_theShortcutsPerPlatform(data) {
        connect("QK20")
        shell.shortcuts.os = data.os
        shell.selectPage(data.from)
        for (const key of guideKeys)
            shell.store[key] = true
        shell.guideButton.checked = true
        verify(QKTestRig.pressChord(shell, data.keys))
        tryCompare(shell.menuPanel, "activeButtonIndex", data.to, 5000)
        compare(shell.guideButton.checked, data.next !== true, "the next page switches the guide off")
    }

    function test_theMeterKeySwitchesTheMeterDisplay_data() {
        return [{ tag: "other platforms", os: "linux", keys: [controlKey, keysym("m")] },
                { tag: "macOS", os: "osx", keys: [superKey, keysym("m")] }]
    }

    function test_theMeterKeySwitchesTheMeterDisplay(data) {
        connect("QK20")
        shell.shortcuts.os = data.os
        verify(!shell.qkMeterMenu.activeButton)
        verify(QKTestRig.pressChord(shell, data.keys))
        verify(shell.qkMeterMenu.activeButton, "shown")
        verify(!QKApplication.meterType, "showing HDMI")
        verify(QKTestRig.pressChord(shell, data.keys))
        verify(QKApplication.meterType, "switched to USB")
        verify(QKTestRig.pressChord(shell, data.keys))
        verify(!shell.qkMeterMenu.activeButton, "hidden")
    }

    // On a loaded X server a key can be lost before the window sees it, so
    // a key that changed nothing is held once more before the test gives
    // up; a held key that did change something did so once.
    function holdUntilSwitched(parameter, ms) {
        const before = QKTestRig.parameter(parameter, 0)
        for (let attempt = 0; attempt < 3; ++attempt) {
            verify(QKTestRig.holdKey(shell, keysym("2"), ms) >= 0)
            if (waitUntil(() => QKTestRig.parameter(parameter, 0) !== before, 3000))
                break
        }
        compare(QKTestRig.parameter(parameter, 0), before === 0 ? 1 : 0, "switched")
        wait(500)
        compare(QKTestRig.parameter(parameter, 0), before === 0 ? 1 : 0, "switched once")
    }

    function waitUntil(condition, ms) {
        const giveUp = Date.now() + ms
        while (!condition() && Date.now() < giveUp)
            wait(50)
        return condition()
    }

    // "1" to "3" switch the QK10's game effects A to C on the home page; a
    // held key switches once; nothing happens while the game effect preset
    // list is being edited.
    function test_theNumberKeysSwitchGameEffects() {
        connect("QK10")
        const effectB = VXParamID.PARAM_GAME_EFFECT_ONFB
        holdUntilSwitched(effectB, 100)
        holdUntilSwitched(effectB, 800)

        shell.gameFxView.editIndex = 0
        const during = QKTestRig.parameter(effectB, 0)
        verify(QKTestRig.holdKey(shell, keysym("2"), 100) >= 0)
        wait(1000)
        compare(QKTestRig.parameter(effectB, 0), during, "nothing while the list is edited")
    }

    function test_theSaveKeyStartsTheStoreOnlyWithUnsavedChanges() {
        connect("QK20")
        const question = findChild(shell.homeView, "storePopup")
        verify(!shell.anyPageDirty())
        verify(QKTestRig.pressChord(shell, [controlKey, keysym("s")]))
        verify(!question.visible, "nothing to store")

        verify(QKTestRig.turnKnob(VXParamID.PARAM_DIRTY_FLAG_MIC, 0, 1))
        tryVerify(() => shell.anyPageDirty(), 5000)
        verify(QKTestRig.pressChord(shell, [controlKey, keysym("s")]))
        tryVerify(() => question.visible, 5000, "the home page asks before it stores")
        question.close()
    }
}
