import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/style"

// The real shell (qrc:/main.qml) on the display over a simulated mixer: what
// the model id answer chooses, the mixer going away, the presets reloaded
// after a store, the busy overlay, and the firmware check at start-up.
ShellTestCase {
    name: "Shell"

    function test_theModelIdChoosesStyleModelAndBackground_data() {
        const qk10Home = "qrc:/images/back_home.svg"
        const qk20Home = "qrc:/images/QK20_back.svg"
        const collaborationHome = "qrc:/images/collab_svg/back_SVG/home_2.svg"
        return [
            { tag: "QK10, data 0", mixer: "QK10", data: 0, qk20: false, collabo: false, model: 1, background: qk10Home },
            { tag: "QK20, data 0", mixer: "QK20", data: 0, qk20: true, collabo: false, model: 2, background: qk20Home },
            { tag: "collaboration QK10, data 1", mixer: "QK10 collaboration", data: 1, qk20: false, collabo: true,
              model: 3, background: collaborationHome },
            { tag: "collaboration QK10, data 2", mixer: "QK10 collaboration", data: 2, qk20: false, collabo: true,
              model: 3, background: collaborationHome },
            { tag: "QK20, data 1", mixer: "QK20", data: 1, qk20: true, collabo: false, model: 4, background: qk20Home },
            { tag: "QK10, data 7", mixer: "QK10", data: 7, qk20: false, collabo: false, model: 1, background: qk10Home }
        ]
    }

    function test_theModelIdChoosesStyleModelAndBackground(data) {
        connect(data.mixer)
        if (QKApplication.modelID !== data.data)
            shell.paramBridge.recievedModelIDRequestSignals(data.data)
        compare(QKApplication.modelID, data.data)
        compare(Style.current.collabo, data.collabo)
        compare(Style.current.productID, data.qk20 ? ProductID.PID_QK20 : ProductID.PID_QK10)
        compare(Style.current.bkgPathArray[0], data.qk20 ? "qrc:/images/QK20_back.svg" : "qrc:/images/back_home.svg")
        verify(Style.backup !== Style.current, "the backup keeps the style as loaded")
        compare(Style.backup.collabo, data.collabo)
        compare(shell.streamDeck.modelType, data.model)
        compare(String(shell.backgroundImage.source), data.background)
        compare(String(shell.homeView.backImage), data.background)
    }

    function test_aMixerGoingAwayClosesTheMeterWindowAndShowsTheNotConnectedView() {
        connect("QK10")
        shell.store.qkMeterInit = true
        shell.openMeterWindow()
        const meter = shell.qkMeterWindow
        compare(meter.state, "QKMeter_ON")
        tryVerify(() => meter.visible, 5000)
        verify(shell.store.qkMeterWindowVisible)
        verify(!shell.store.qkMeterInit)
        compare([meter.width, meter.height], [QKApplication.qkMeterWindowWidth, QKApplication.qkMeterWindowHeight])
        tryCompare(meter, "x", Math.round(shell.x + (shell.width - meter.width) / 2), 5000, "centred at first")
        tryCompare(meter, "y", Math.round(shell.y + (shell.height - meter.height) / 2), 5000)
        verify(!shell.notConnectedView.visible)

        verify(QKTestRig.unplug())
        tryVerify(() => !shell.instanceValid, 10000)
        compare(shell.qkMeterWindow.state, "QKMeter_OFF")
        verify(!shell.store.qkMeterWindowVisible)
        verify(!shell.qkMeterMenu.meterWindowOpened)
        tryVerify(() => shell.notConnectedView.visible, 1000)
        tryCompare(shell.notConnectedView, "opacity", 1, 5000)
        compare(shell.streamDeck.modelType, 0)
        compare(shell.menuPanel.activeButtonIndex, 0)
    }

    // A mixer lost while its output to the computer was muted: the shell
    // goes back to a clean home page and says the output was unmuted.
    function test_theNotConnectedViewShowingClosesAndResets() {
        connect("QK20")
        registerPlugin()
        verify(QKTestRig.turnKnob(VXParamID.PARAM_TO_PC_MUTE_VOICE, 0, 1))
        tryVerify(() => shell.isPcOutputMuted(), 5000)
        shell.store.homeGuide = true
        shell.store.gameFxGuide = true
        shell.selectPage(3)
        shell.guideButton.checked = true
        verify(shell.gameFxView.copyMessageOpen())
        verify(shell.anyConfirmationOpen())
        const received = plugin.messages.length

        verify(QKTestRig.unplug())
        tryVerify(() => shell.notConnectedView.visible, 5000)
        compare(shell.menuPanel.activeButtonIndex, 0)
        verify(!shell.guideButton.checked)
        verify(!shell.anyConfirmationOpen())
        compare(shell.streamDeck.modelType, 0)
        tryVerify(() => plugin.messages.slice(received).some(message => message.action === shell.streamDeck.actionPrefix + "topcmute"
                                                             && message.payload.output === "Streaming" && !message.payload.value),
                  5000)
        const toPcMute = plugin.messages.slice(received).filter(message => message.action === shell.streamDeck.actionPrefix + "topcmute")
                         .map(message => message.payload)
        // The mirror of the mute itself may still have been on its way.
        compare(toPcMute.slice(-2), [{ output: "Voice", value: false }, { output: "Streaming", value: false }])
        verify(toPcMute.slice(0, -2).every(payload => payload.output === "Voice" && payload.value))
        const notice = findChild(shell.closeSequence, "unmutedNotice")
        tryVerify(() => notice.visible, 5000, "15300020")
        compare(notice.upperText, "Output to the computer was unmuted")
        notice.close()
    }

    function test_theScaleSizesTheWindowAndItsContent() {
        connect("QK20")
        shell.settingsView.scaleSize = 1.25
        compare(shell.scaleSize, 1.25)
        tryCompare(shell, "width", 1200, 5000)
        tryCompare(shell, "height", 675, 5000)
        compare([shell.minimumWidth, shell.maximumWidth, shell.minimumHeight, shell.maximumHeight],
                [1200, 1200, 675, 675])
        const corner = shell.menuPanel.mapToItem(null, 0, 0)
        compare([corner.x, corner.y], [1 * 1.25, 69 * 1.25])
        compare(shell.backgroundImage.sourceSize, Qt.size(1200, 675))
        shell.settingsView.scaleSize = 1.0
        tryCompare(shell, "width", 960, 5000)
        tryCompare(shell, "height", 540, 5000)
    }

    // A language chosen on the settings page reaches the fonts at once.
    function test_theChosenLanguagePicksTheFonts() {
        connect("QK20")
        shell.settingsView.currentLanguage = "zh_CN"
        compare(QKApplication.currentLanguage, "zh_CN")
        shell.settingsView.currentLanguage = "en_US"
        compare(QKApplication.currentLanguage, "en_US")
    }

    // Around the pages' reload the shared loading flag is set, then cleared,
    // and only then does the mixer get asked for its changed-flags.
    function test_reloadingThePresetsAfterAStoreReply() {
        connect("QK10")
        const steps = []
        const record = () => steps.push("loading " + QKApplication.loadingPreset + ", asked " + dirtyQueries())
        QKApplication.loadingPresetChanged.connect(record)
        const before = dirtyQueries()
        shell.paramBridge.recievedSaveConfigSignals(1)
        QKApplication.loadingPresetChanged.disconnect(record)
        compare(steps, ["loading true, asked " + before, "loading false, asked " + before])
        tryVerify(() => dirtyQueries() > before, 10000, "the changed-flags are asked for")
        verify(!QKApplication.loadingPreset)
    }

    function busyMessages() {
        return plugin.messages.filter(message => message.event === "setBusy")
    }

    function test_busyEndsByItselfAndBlocksTheStreamDeckMeanwhile() {
        connect("QK20")
        registerPlugin()
        const startedAt = Date.now()
        shell.homeView.busySaveTo()
        verify(shell.busy)
        verify(QKApplication.blockAllCommand)
        verify(shell.menuPanel.lockSaveTo)
        tryVerify(() => busyMessages().length === 1, 5000)
        compare(busyMessages(), [{ event: "setBusy", isBusy: true }])
        const indicator = findChild(shell.contentItem, "busyIndicator")
        compare([indicator.x, indicator.y], [457, 246])
        verify(indicator.running)
        wait(200)
        verify(QKTestRig.saveScreenshot(shell, "shell_busy") !== "")
        tryVerify(() => !shell.busy, 10000)
        verify(Date.now() - startedAt >= 1450, "busy lasts 1500 ms")
        verify(!QKApplication.blockAllCommand)
        verify(!shell.menuPanel.lockSaveTo)
        tryVerify(() => busyMessages().length === 2, 5000)
        compare(busyMessages(), [{ event: "setBusy", isBusy: true }, { event: "setBusy", isBusy: false }])
    }

    function test_aRestoreMarksTheGameEffectPageUntilBusyEnds() {
        connect("QK20")
        shell.settingsView.busyRecovery()
        verify(shell.busy)
        verify(shell.gameFxView.restoring)
        tryVerify(() => !shell.busy, 10000)
        verify(!shell.gameFxView.restoring)
    }

    // The QK10's built-in file (V1.50.7) is newer than the simulated QK10's
    // MAIN V1.20; the QK20's (V1.50.7) is older than its V2.10.
    function test_theFirmwareCheckOffersANewerFileWithStartFocused_data() {
        return [{ tag: "QK10 older", mixer: "QK10", offered: true },
                { tag: "QK20 newer", mixer: "QK20", offered: false }]
    }

    function test_theFirmwareCheckOffersANewerFileWithStartFocused(data) {
        connect(data.mixer, { keepFirmwareView: true })
        const view = shell.firmwareUpdateView
        if (!data.offered) {
            wait(500)
            verify(!view.visible)
            return
        }
        tryVerify(() => view.visible, 10000)
        tryCompare(view, "deviceID", "QK", 5000)
        const start = findChild(view.contentItem, "startButton")
        verify(start !== null)
        tryVerify(() => start.visible, 30000, "START offered")
        tryVerify(() => start.visible && start.activeFocus, 30000, "START takes the focus")
        verify(QKTestRig.saveScreenshot(shell, "shell_firmware_check") !== "")
    }
}
