import QtQuick
import QtQuick.Window
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/detail/qkmeter"
import "qrc:/view/shell"
import "qrc:/view/common/KeyModifier.js" as KeyModifier
import "qrc:/view/shell/FirmwareVersion.js" as FirmwareVersion
import "qrc:/view/shell/ModelStyle.js" as ModelStyle
import "qrc:/view/shell/WindowPlacement.js" as WindowPlacement

// The application shell: the one bridge to the mixer and its reactions,
// the seven menu pages over the background, the meter tab and window, the
// splash, the not-connected view, the busy overlay, the shortcuts and the
// timers. The settings store with its placement and the close sequence
// have files of their own.
Window {
    id: window

    readonly property size designSize: Qt.size(960, 540)
    property bool instanceValid: false
    property bool closed: false
    property bool terminating: false
    property bool checkSetting: false
    property bool toolTipOn: true
    // The window's scale factor (1.0 = the design size).
    property real scaleSize: 1.0
    property bool isWaitView: true
    property bool presetDialog: false
    property bool updateQkMeterWindow: false
    property alias splashCompleted: splashView.completed
    readonly property bool busy: busyOverlay.running
    property int meterFrame: 0
    // The background row in use: its index in the style's rows of seven.
    property int backgroundRow: 0
    property var loadedStyles: []

    readonly property alias menuPanel: menuPanel
    readonly property alias homeView: homeView
    readonly property alias micSettingView: micSettingView
    readonly property alias micFxView: micFxView
    readonly property alias gameFxView: gameFxView
    readonly property alias headPhoneMonitorView: headPhoneMonitorView
    readonly property alias streamOutputMixerView: streamOutputMixerView
    readonly property alias settingsView: settingsView
    readonly property var pages: [homeView, micSettingView, micFxView, gameFxView, headPhoneMonitorView,
                                  streamOutputMixerView, settingsView]
    readonly property alias splashView: splashView
    readonly property alias firmwareUpdateView: firmwareUpdateView
    readonly property alias qkMeterWindow: qkMeterWindow
    readonly property alias qkMeterMenu: qkMeterMenu
    readonly property alias notConnectedView: notConnectedView
    readonly property alias backgroundImage: backgroundImage
    readonly property alias guideButton: guideButton
    readonly property alias shortcuts: shortcuts
    readonly property alias paramBridge: paramBridge
    readonly property var streamDeck: streamDeckLoader.item
    readonly property alias shellSettings: shellSettings
    readonly property alias closeSequence: closeSequence
    readonly property var store: shellSettings.store

    readonly property var guideKeys: ["homeGuide", "micSettingsGuide", "micFxGuide", "gameFxGuide",
                                      "headPhoneMonitorGuide", "streamOutputMixerGuide"]
    readonly property var collaborationTabY: [8, 65, 114, 163, 212, 261, 329]

    readonly property real scaledWidth: designSize.width * scaleSize
    readonly property real scaledHeight: designSize.height * scaleSize

    title: "Velmor QK Controller"
    width: scaledWidth
    height: scaledHeight
    minimumWidth: scaledWidth
    maximumWidth: scaledWidth
    minimumHeight: scaledHeight
    maximumHeight: scaledHeight
    flags: KeyModifier.isMacOS() ? Qt.Window | Qt.CustomizeWindowHint | Qt.WindowTitleHint
                                   | Qt.WindowMinimizeButtonHint | Qt.WindowCloseButtonHint
                                 : Qt.Window
    color: "black"

    function setBusy(flag) {
        menuPanel.lockSaveTo = flag
        settingsView.lockSaveTo = flag
        busyOverlay.running = flag
        QKApplication.blockAllCommand = flag
        if (streamDeck)
            streamDeck.sendBusy(flag)
    }

    function anyPageDirty() {
        return pages.some(page => page.updateButton())
    }

    function anyConfirmationOpen() {
        return menuPanel.confirmationOpened || headPhoneMonitorView.confirmationOpeneds
               || pages.some(page => page.confirmationOpened)
    }

    function closeConfirmations() {
        menuPanel.closeConfirmation()
        for (const page of pages)
            page.closeConfirmation()
    }

    // The pages whose settings sub-screen keeps the application open.
    function closeOpenSubScreen() {
        return [micSettingView, micFxView, gameFxView, headPhoneMonitorView].some(page => page.closeSetting())
    }

    function undoPendingEdits() {
        streamOutputMixerView.monitorOff()
        for (const page of [micSettingView, micFxView, gameFxView, headPhoneMonitorView])
            page.terminate()
        closeConfirmations()
    }

    function storeToDevice() {
        homeView.sendSaveConfig()
    }

    function isPcOutputMuted() {
        return streamDeck !== null && streamDeck.isPcMute()
    }

    function switchMutesOff() {
        if (streamDeck !== null)
            streamDeck.offPcMute()
    }

    function applyScale(factor) {
        scaleSize = factor
        QKApplication.windowScale = factor
        shellSettings.keepMainWindowOnScreen()
    }

    // Shows the background row whose first entry is the path (row 0 when
    // none is): the page's entry behind the pages, each page's own entry,
    // and the sub-screens' backgrounds of that row.
    function showBackground(path) {
        const paths = Style.current.bkgPathArray
        let row = 0
        for (let i = 0; i * 7 < paths.length; ++i) {
            if (paths[i * 7] === path)
                row = i
        }
        backgroundRow = row
        settingsView.currentBackImage = paths[row * 7]
        pages.forEach((page, i) => page.backImage = paths[row * 7 + i])
        const style = Style.current
        style.micEqBack = style.micEqBackArray[row] ?? style.micEqBackArray[0]
        style.voiceChangerBack = style.voiceChangerBackArray[row] ?? style.voiceChangerBackArray[0]
        style.gameFxSettingsBack = style.gameFxSettingsBackArray[row] ?? style.gameFxSettingsBackArray[0]
        style.gameFxEqBack = style.gameFxEqBackArray[row] ?? style.gameFxEqBackArray[0]
        style.chatSpaceBack = style.chatSpaceBackArray[row] ?? style.chatSpaceBackArray[0]
        style.monitorEqBack = style.micEqBack
    }

    // The settings page's choice: kept in the edition's key and shown.
    function chooseBackground(path) {
        if (path === Style.current.bkgPathArray[backgroundRow * 7])
            return
        store[shellSettings.currentBackgroundKey()] = path
        showBackground(path)
        homeView.updateLogoVersionPosition(settingsView.selectedBackGroundMenuText())
    }

    function selectPage(index) {
        menuPanel.selectActiveButtonIndex(index)
    }

    function nextPage() {
        guideButton.checked = false
        selectPage((menuPanel.activeButtonIndex + 1) % 7)
    }

    function previousPage() {
        selectPage((menuPanel.activeButtonIndex + 6) % 7)
    }

    function switchGameEffect(n) {
        if (gameFxView.editIndex === -1)
            homeView.switchingPreset(n)
    }

    function pageChanged(index) {
        if (index < 6 && !store[guideKeys[index]]) {
            guideButton.checked = true
            store[guideKeys[index]] = true
        }
    }

    // Current and backup are two instances, so the settings page's changes
    // to the current one can be undone from the backup. They belong to the
    // application, as the style singleton outlives every window.
    function loadStyle(url) {
        const component = Qt.createComponent(url)
        const productID = paramBridge.productId()
        const current = component.createObject(Qt.application, { productID: productID })
        const backup = component.createObject(Qt.application, { productID: productID })
        Style.current = current
        Style.backup = backup
        for (const style of loadedStyles)
            style.destroy()
        loadedStyles = [current, backup]
    }

    function loadStreamDeck() {
        if (streamDeckLoader.source == "")
            streamDeckLoader.source = "qrc:/StreamDeckAssistant.qml"
    }

    function reloadPresets() {
        QKApplication.loadingPreset = true
        micSettingView.selectLoadPreset(true)
        micFxView.selectLoadPreset(true)
        gameFxView.loadPreset(true, false, true)
        gameFxView.selectLoadPreset()
        headPhoneMonitorView.selectLoadPreset(true)
        QKApplication.loadingPreset = false
        paramBridge.dirtyUpdate()
    }

    // The built-in update file against the mixer's MAIN version: a newer
    // file offers the update with START focused.
    function firmwareCheck() {
        const deviceVersion = String(GmUtility.firmVersionParts(1))
        // A mixer is bound before it has told its versions; the bridge
        // signals again once they are known.
        if (deviceVersion === "")
            return
        const device = FirmwareVersion.parse(deviceVersion)
        firmwareUpdateView.deviceID = "QK Temp"
        const versions = firmwareUpdateView.updateVersion()
        firmwareUpdateView.deviceID = ""
        if (!FirmwareVersion.isNewer(FirmwareVersion.parse(versions.udfMainVerStr), device))
            return
        firmwareUpdateView.focusOk = true
        firmwareUpdateView.open()
    }

    function initializeEditor() {
        firmwareCheck()
        loadStreamDeck()
        homeView.chanegeMonitorSelect()
    }

    // From the meter tab: the first time centred on the main window at the
    // model's size, later where it was left.
    function openMeterWindow() {
        if (!splashCompleted || !instanceValid || notConnectedView.visible)
            return
        if (store.qkMeterInit) {
            const width = QKApplication.qkMeterWindowWidth * scaleSize
            const height = QKApplication.qkMeterWindowHeight * scaleSize
            store.qkMeterWindowWidth = width
            store.qkMeterWindowHeight = height
            store.qkMeterWindowX = Math.round(window.x + (window.width - width) / 2)
            store.qkMeterWindowY = Math.round(window.y + (window.height - height) / 2)
            store.qkMeterInit = false
        }
        qkMeterWindow.settingsWidth = store.qkMeterWindowWidth
        qkMeterWindow.settingsHeight = store.qkMeterWindowHeight
        qkMeterWindow.width = store.qkMeterWindowWidth
        qkMeterWindow.height = store.qkMeterWindowHeight
        qkMeterWindow.settingsX = store.qkMeterWindowX
        qkMeterWindow.settingsY = store.qkMeterWindowY
        qkMeterWindow.windowX = store.qkMeterWindowX
        qkMeterWindow.windowY = store.qkMeterWindowY
        qkMeterWindow.parentX = window.x + qkMeterMenu.x * scaleSize
        qkMeterWindow.parentButtom = window.y + (qkMeterMenu.y + qkMeterMenu.height) * scaleSize
        qkMeterWindow.setState("QKMeter_ON", false)
        qkMeterMenu.meterWindowOpened = true
        store.qkMeterWindowVisible = true
        QKApplication.meterType = true
        qkMeterWindow.initInputSwitch()
        qkMeterMenu.setOpen(false)
    }

    function closeMeterWindow() {
        if (qkMeterWindow.state === "QKMeter_ON")
            qkMeterWindow.closeWindow(false)
    }

    function resetMeterWindow() {
        QKApplication.meterType = true
        qkMeterMenu.setOpen(false)
        closeMeterWindow()
        store.qkMeterInit = true
    }

    function notConnectedShown() {
        closeConfirmations()
        if (!firmwareUpdateView.updating())
            firmwareUpdateView.close()
        closeSequence.closeQuestions()
        guideButton.checked = false
        menuPanel.activeButtonIndex = 0
        pageChanged(0)
        if (streamDeck !== null) {
            streamDeck.sendModel(0)
            if (streamDeck.isPcMute()) {
                streamDeck.offPcMuteMessage()
                closeSequence.showUnmutedNotice()
            }
        }
    }

    function notConnectedHidden() {
        if (store.qkMeterWindowVisible)
            openMeterWindow()
        if (streamDeck !== null)
            streamDeck.refresh()
    }

    // The page shown when the splash ends is visited for the first time.
    onSplashCompletedChanged: {
        if (splashCompleted)
            pageChanged(menuPanel.activeButtonIndex)
    }

    onActiveChanged: {
        for (const page of pages)
            page.deActive = !active
    }

    ParameterModelBridge {
        id: paramBridge

        onInstanceAddRemovedSignals: {
            window.instanceValid = paramBridge.instanceValid()
            if (!window.instanceValid) {
                window.closeMeterWindow()
                notConnectedView.fadeIn(200)
                return
            }
            homeView.updateFirmwareVer()
            if (window.splashCompleted && !firmwareUpdateView.visible)
                window.initializeEditor()
            Style.current.productID = paramBridge.productId()
            QKApplication.qkMeterWindowHeight = paramBridge.productId() === ProductID.PID_QK20
                                                ? QKApplication.qk20MeterWindowHeight
                                                : QKApplication.qk10MeterWindowHeight
            if (window.streamDeck !== null)
                window.streamDeck.refresh()
        }
        onRecievedSaveConfigSignals: {
            if (window.closed)
                Qt.quit()
            else
                window.reloadPresets()
        }
        onRecievedDiscardConfigSignals: paramBridge.allParameterUpdate()
        onRecievedHDMIInfoSignals: settingsView.refreshHdmi()
        onRecievedModelIDRequestSignals: data => {
            window.loadStreamDeck()
            QKApplication.modelID = data
            const choice = ModelStyle.choose(data, paramBridge.productId() === ProductID.PID_QK20,
                                             window.store.currentBackImageCl)
            window.loadStyle(choice.style)
            if (choice.model >= 0)
                window.streamDeck.sendModel(choice.model)
            shellSettings.validateBackground()
            settingsView.updateMenu()
            settingsView.updateScaleMenu()
            window.applyScale(settingsView.scaleSize)
            homeView.updateLogoVersionPosition(settingsView.selectedBackGroundMenuText())
            settingsView.refreshHighLightMenu()
            gameFxView.settingControllers()
            const neverShown = !notConnectedView.visible
            notConnectedView.fadeOut(2000)
            window.splashCompleted = true
            // A mixer there from the start: the view never showed, so its
            // hide duties (the meter window reopened) run now.
            if (neverShown)
                window.notConnectedHidden()
        }
        onRecievedAllData: window.reloadPresets()
        onUpdateQKMeter: {
            if (!window.instanceValid)
                return
            window.meterFrame += 1
            qkMeterMenu.updateMeter(window.meterFrame)
            qkMeterWindow.updateMeter(window.meterFrame)
            if (window.updateQkMeterWindow) {
                window.updateQkMeterWindow = false
                qkMeterWindow.raise()
            }
        }
    }

    // The device layer's first listing can hold the main thread for seconds
    // (a mixer whose audio device the audio server has not published yet):
    // it starts once the splash has faded in and that frame is drawn.
    Connections {
        id: deviceLayerStart

        property bool asked: false

        target: splashView.fadedIn && !deviceLayerStart.asked ? window : null
        function onAfterAnimating() {
            deviceLayerStart.asked = true
            Qt.callLater(paramBridge.startDeviceLayer)
        }
    }

    Loader {
        id: streamDeckLoader
    }

    Connections {
        target: window.streamDeck
        function onIsConnectedChanged() {
            if (notConnectedView.visible)
                window.streamDeck.sendModel(0)
        }
    }

    Timer {
        interval: 40
        running: true
        repeat: true
        onTriggered: {
            homeView.updateMeter()
            micSettingView.updateMeter()
            streamOutputMixerView.updateMeter()
            if (window.closed)
                window.close()
        }
    }

    Timer {
        interval: 1000
        running: window.instanceValid
        repeat: true
        onTriggered: paramBridge.sendActiveSense()
    }

    Item {
        id: content

        width: window.designSize.width
        height: window.designSize.height
        transform: Scale {
            origin.x: 0
            origin.y: 0
            xScale: window.scaleSize
            yScale: window.scaleSize
        }

        // What the splash covers is drawn from its end on, so the first frame
        // is the splash alone.
        Image {
            id: backgroundImage

            visible: window.splashCompleted
            width: 960
            height: 540
            sourceSize: Qt.size(960 * window.scaleSize, 540 * window.scaleSize)
            source: Style.current.bkgPathArray[window.backgroundRow * 7 + menuPanel.activeButtonIndex] ?? ""

            // A click beside the controls closes the pages' text editors.
            MouseArea {
                anchors.fill: parent
                onClicked: backgroundImage.forceActiveFocus()
            }
        }

        HomeView {
            id: homeView
            toolTipOn: window.toolTipOn
            visible: menuPanel.activeButtonIndex === 0 && window.splashCompleted
            onBusySaveTo: window.setBusy(true)
            onMicSwitchChanged: window.selectPage(1)
            onHpSwitchChanged: window.selectPage(4)
        }
        MicSettingView {
            id: micSettingView
            toolTipOn: window.toolTipOn
            visible: menuPanel.activeButtonIndex === 1
            onBusySaveTo: window.setBusy(true)
        }
        MicFxView {
            id: micFxView
            toolTipOn: window.toolTipOn
            visible: menuPanel.activeButtonIndex === 2
            onBusySaveTo: window.setBusy(true)
        }
        GameFxView {
            id: gameFxView
            toolTipOn: window.toolTipOn
            visible: menuPanel.activeButtonIndex === 3
            onBusySaveTo: window.setBusy(true)
            onPresetAChanged: homeView.setPrestA(presetA)
            onPresetBChanged: homeView.setPrestB(presetB)
            onPresetCChanged: homeView.setPrestC(presetC)
        }
        HeadPhoneMonitorView {
            id: headPhoneMonitorView
            toolTipOn: window.toolTipOn
            visible: menuPanel.activeButtonIndex === 4
            onBusySaveTo: window.setBusy(true)
        }
        StreamOutputMixerView {
            id: streamOutputMixerView
            toolTipOn: window.toolTipOn
            visible: menuPanel.activeButtonIndex === 5
            onBusySaveTo: window.setBusy(true)
        }
        SettingsView {
            id: settingsView

            visible: menuPanel.activeButtonIndex === 6
            onBusySaveTo: window.setBusy(true)
            onBusyInitialize: window.setBusy(true)
            onBusyRecovery: {
                window.setBusy(true)
                gameFxView.restoring = true
            }
            onOpenFirmwareUpdateView: {
                firmwareUpdateView.modifierPressed = modifierPressed
                firmwareUpdateView.focusOk = false
                firmwareUpdateView.open()
            }
            onInitOkChanged: shellSettings.initializeApplication(modifierPressedAppr)
            Component.onDestruction: shellSettings.save()
            onScaleSizeChanged: window.applyScale(scaleSize)
            onToolTipOnChanged: window.toolTipOn = toolTipOn
            // The pages pick their fonts by the shared language.
            onCurrentLanguageChanged: QKApplication.currentLanguage = currentLanguage
            onCurrentBackImageChanged: window.chooseBackground(currentBackImage)
        }

        GmImage {
            id: collaborationTab
            objectName: "collaborationTab"
            x: 64
            y: window.collaborationTabY[menuPanel.activeButtonIndex]
            width: 74
            height: 109
            source: "qrc:/images/collab_svg/collab_tab.svg"
            visible: Style.current.collabo && menuPanel.activeButtonIndex !== 0 && window.splashCompleted
        }

        MenuPanel {
            id: menuPanel
            visible: window.splashCompleted
            presetListEditing: (activeButtonIndex === 3 && gameFxView.editIndex !== -1)
                               || (activeButtonIndex === 4 && headPhoneMonitorView.editIndex !== -1)
            onActiveButtonIndexChanged: window.pageChanged(activeButtonIndex)
            onPresetListEditModeExit: {
                gameFxView.presetEditCancel()
                headPhoneMonitorView.presetEditCancel()
            }
        }

        QKMeterMenu {
            id: qkMeterMenu
            visible: window.splashCompleted
            onAroundTopQKMeterWindow: window.updateQkMeterWindow = true
            onOpenQKMeterWindow: window.openMeterWindow()
        }

        GmGuideButton {
            id: guideButton
            visible: menuPanel.activeButtonIndex < 6 && window.splashCompleted
        }

        GmGuideView {
            button: guideButton
            pageIndex: menuPanel.activeButtonIndex
        }

        FirmwareUpdateView {
            id: firmwareUpdateView
        }

        SplashView {
            id: splashView
            visible: !window.splashCompleted
            timerOn.onTriggered: {
                // A window that never drew its splash still finds its mixer.
                paramBridge.startDeviceLayer()
                window.splashCompleted = true
                window.loadStreamDeck()
                if (window.instanceValid)
                    window.initializeEditor()
                else
                    notConnectedView.fadeIn(2500)
            }
        }

        NotConnectedView {
            id: notConnectedView
            onVisibleChanged: visible ? window.notConnectedShown() : window.notConnectedHidden()
        }

        BusyOverlay {
            id: busyOverlay
            onTimedOut: {
                window.setBusy(false)
                gameFxView.restoring = false
            }
        }

        ShellShortcuts {
            id: shortcuts
            shell: window
        }

        CloseSequence {
            id: closeSequence
            shell: window
        }
    }

    ShellSettings {
        id: shellSettings
        shell: window
    }

    // The plug-in reporting no Stream Deck device.
    Connections {
        target: QKApplication
        function onStreamDeckConnectedChanged() {
            if (!QKApplication.streamDeckConnected)
                closeSequence.streamDeckHasNoDevice()
        }
    }

    QKMeterWindow {
        id: qkMeterWindow

        onClosing: closeWindow(window.terminating)
        onClosedChanged: {
            qkMeterMenu.meterWindowOpened = false
            window.store.qkMeterWindowVisible = false
            window.store.qkMeterWindowX = windowX
            window.store.qkMeterWindowY = windowY
        }
        onMovedChanged: {
            if (!visible)
                return
            window.store.qkMeterWindowX = x
            window.store.qkMeterWindowY = y
            window.store.qkMeterScreenName = WindowPlacement.screenKey(screen)
        }
        // The new size is also the one the window keeps from now on.
        onResizedChanged: {
            window.store.qkMeterWindowWidth = width
            window.store.qkMeterWindowHeight = height
            settingsWidth = width
            settingsHeight = height
        }
    }

    onClosing: close => closeSequence.request(close)

    // The language the first start takes is what the load applies.
    Component.onCompleted: {
        paramBridge.setAppVersion(Qt.application.version)
        shellSettings.firstStart()
        shellSettings.load()
    }
}
