import QtQuick
import Qt.labs.settings
import QuickToolkit 1.0
import vxframework 1.0
import vqkapp 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/style"
import "WindowPlacement.js" as WindowPlacement
import "SystemLanguage.js" as SystemLanguage

// The shell's persistent settings: the one settings store of the
// application (other parts keep their own keys in it too) and what the
// shell does with it at start, at load and save, and when the user
// initializes the application. The store is a file the user can edit, so
// every value is checked as it is read.
QtObject {
    id: shellSettings

    // The main window (main.qml) whose pages, settings page and meter
    // window the settings go to.
    property var shell: null
    // The system's locale name, which the first start and the application
    // initialize take the language from.
    property string systemLocaleName: Qt.locale().name
    readonly property var languages: ["en_US", "ja_JP", "zh_CN"]
    readonly property string collaborationHomeImage: "qrc:/images/collab_svg/back_SVG/home_2.svg"
    // The next load follows an application initialize: the meter window
    // starts over instead of going back to its place.
    property bool applicationInitialized: false
    // The next move of the main window centres it once (a scaled window
    // shrunk back to the design size by an initialize).
    property bool recentreOnMove: false
    // Moves of the window are stored only once the stored position has been
    // read.
    property bool loaded: false

    property Settings store: Settings {
        property bool toolTipOn: true
        property string currentLanguage: "en_US"
        property real scaleSize: 100
        property string currentBackImage: "qrc:/images/back_home.svg"
        property string currentBackImageCl: shellSettings.collaborationHomeImage
        // The main window's position, kept as it moves.
        property int x: 0
        property int y: 0
        property bool homeGuide: false
        property bool micSettingsGuide: false
        property bool micFxGuide: false
        property bool gameFxGuide: false
        property bool headPhoneMonitorGuide: false
        property bool streamOutputMixerGuide: false
        property bool notNextEndSaveTo: false
        property bool notNextEndSavePresetMicEq: false
        property bool notNextEndSavePresetVoice: false
        property bool notNextEndEditCopyGameFx: false
        property bool notNextEndEditCopyHPMoni: false
        property bool notNextEndEditDeleteGameFx: false
        property bool notNextEndEditDeleteHPMoni: false
        property bool notNextEndEditExportGameFx: false
        property bool notNextEndEditExportHPMoni: false
        property bool notNextEndCopyright: false
        property bool initialStart: false
        property bool meterType: true
        property string screenName: ""
        property real labelOpacity: -1
        property real lineOpacity: -1
        property string highlightColor: ""
        property string highlightCustomColor: ""
        property string qkMeterScreenName: ""
        property int qkMeterWindowX: 0
        property int qkMeterWindowY: 0
        property bool qkMeterWindowVisible: false
        property int qkMeterWindowWidth: QKApplication.qkMeterWindowWidth
        property int qkMeterWindowHeight: QKApplication.qkMeterWindowHeight
        property bool qkMeterInit: true
        property bool micEffectOnf: QKApplication.micEffectOnf
        property bool notNextPcMute: false
        property bool otherCo: false
    }

    // The window's position follows into the store; the one re-centring an
    // initialize asked for happens on the first move after it.
    property Connections windowMoves: Connections {
        target: shellSettings.shell
        function onXChanged() {
            shellSettings.windowMoved()
        }
        function onYChanged() {
            shellSettings.windowMoved()
        }
    }

    property QuickWindowProperties mainFrame: QuickWindowProperties {
        target: shellSettings.shell
    }
    property QuickWindowProperties meterFrame: QuickWindowProperties {
        target: shellSettings.shell ? shellSettings.shell.qkMeterWindow : null
    }

    // A stored language the application does not have is English.
    function validLanguage(code) {
        return languages.indexOf(code) >= 0 ? code : "en_US"
    }

    // A stored scale (per cent) that is not one of the style's factors is 100.
    function validScale(percent) {
        const factor = percent / 100
        return Style.current.scaleArray.some(f => Math.abs(f - factor) < 1e-9) ? percent : 100
    }

    // A stored background that begins no row of the style is row 0's.
    function validBackground(path) {
        return backgroundRow(path) >= 0 ? path : Style.current.bkgPathArray[0]
    }

    // The row whose first entry is the path; -1 when none is.
    function backgroundRow(path) {
        const paths = Style.current.bkgPathArray
        for (let row = 0; row * 7 < paths.length; ++row) {
            if (paths[row * 7] === path)
                return row
        }
        return -1
    }

    // A stored opacity outside its range leaves the style's own.
    function validOpacity(value, maximum) {
        return value >= 0 && value <= maximum ? value : -1
    }

    // Only what save() writes (a "#rrggbb" or "#aarrggbb" colour) is taken.
    function validColor(text) {
        return /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(text) ? text : ""
    }

    function currentBackgroundKey() {
        return QKApplication.modelID !== 0 ? "currentBackImageCl" : "currentBackImage"
    }

    function screens() {
        return QuickApplication.screens
    }

    function margins(frame) {
        return { left: frame.leftFrameMargin, top: frame.topFrameMargin,
                 right: frame.rightFrameMargin, bottom: frame.bottomFrameMargin }
    }

    // The screen the window is on: the one under its centre, else the
    // primary one.
    function screenOf(window) {
        return WindowPlacement.screenAt(screens(), window.x + window.width / 2, window.y + window.height / 2)
               ?? screens()[0]
    }

    function windowMoved() {
        if (!loaded)
            return
        store.x = shell.x
        store.y = shell.y
        if (!recentreOnMove)
            return
        recentreOnMove = false
        centreMainWindow(screens()[0])
    }

    function centreMainWindow(screen) {
        const position = WindowPlacement.centre(shell.width, shell.height, screen.availableGeometry)
        shell.x = position.x
        shell.y = position.y
    }

    function firstStart() {
        VXScreen.window = shell
        if (store.initialStart)
            return
        GmPreset.installUserPreset()
        store.initialStart = true
        store.currentLanguage = SystemLanguage.fromLocale(systemLocaleName)
    }

    // The screen a window goes to: the stored one when it is present, else
    // (an unknown screen) the one it is on.
    function targetScreen(window, screenKey) {
        return WindowPlacement.findScreen(screens(), screenKey) ?? screenOf(window)
    }

    // The window of the size goes to the stored position on the stored
    // screen when that is present, else to the centre of the screen it is
    // on. Either way its frame is pulled into that screen (an off-screen
    // position is clamped). The screen's area is returned.
    function place(window, frame, screenKey, storedX, storedY, width, height) {
        const stored = WindowPlacement.findScreen(screens(), screenKey)
        const area = targetScreen(window, screenKey).availableGeometry
        let position = stored !== null ? Qt.point(storedX, storedY) : WindowPlacement.centre(width, height, area)
        position = WindowPlacement.clamp(position.x, position.y, width, height, margins(frame), area)
        window.x = position.x
        window.y = position.y
        return area
    }

    // The window is shown and placed again, as its frame may change once it
    // is shown. It is placed at the size the scale gives it.
    function placeMainWindow(scale) {
        const factor = scale ?? shell.scaleSize
        const width = QKApplication.windowWidth * factor
        const height = QKApplication.windowHeight * factor
        const area = place(shell, mainFrame, store.screenName, store.x, store.y, width, height)
        shell.visible = true
        const position = WindowPlacement.clamp(shell.x, shell.y, width, height, margins(mainFrame), area)
        shell.x = position.x
        shell.y = position.y
    }

    // A window grown by a new scale is pulled back into the screen its
    // top-left corner is on (the corner that stays put).
    function keepMainWindowOnScreen() {
        const screen = WindowPlacement.screenAt(screens(), shell.x, shell.y) ?? screens()[0]
        const position = WindowPlacement.clamp(shell.x, shell.y, QKApplication.windowWidth * shell.scaleSize,
                                               QKApplication.windowHeight * shell.scaleSize,
                                               margins(mainFrame), screen.availableGeometry)
        shell.x = position.x
        shell.y = position.y
    }

    // Only a meter window whose screen is present goes back to its place;
    // the size it opens at is the stored one.
    function placeMeterWindow() {
        const meter = shell.qkMeterWindow
        meter.settingsWidth = store.qkMeterWindowWidth
        meter.settingsHeight = store.qkMeterWindowHeight
        if (WindowPlacement.findScreen(screens(), store.qkMeterScreenName) === null)
            return
        place(meter, meterFrame, store.qkMeterScreenName, store.qkMeterWindowX, store.qkMeterWindowY,
              store.qkMeterWindowWidth, store.qkMeterWindowHeight)
        meter.settingsX = meter.x
        meter.settingsY = meter.y
    }

    // The settings page offers the scales that fit the screen the window
    // goes to; any other goes to 1.0.
    function fittingScale(percent) {
        const area = targetScreen(shell, store.screenName).availableGeometry
        QKApplication.screenWidth = area.width
        QKApplication.screenHeight = area.height
        const view = shell.settingsView
        view.scaleSize = percent / 100
        view.updateScaleMenu()
        return view.isValidScale(view.scaleSize) ? view.scaleSize : 1.0
    }

    function applyPageFlags() {
        for (const page of shell.pages) {
            page.notNextChangeState(store.notNextEndSaveTo)
            page.notNextCopyrightChangeState(store.notNextEndCopyright)
        }
        shell.micSettingView.notNextPreset = store.notNextEndSavePresetMicEq
        shell.micFxView.notNextPreset = store.notNextEndSavePresetVoice
        shell.gameFxView.notNextCopyChangeState(store.notNextEndEditCopyGameFx)
        shell.gameFxView.notNextDeleteChangeState(store.notNextEndEditDeleteGameFx)
        shell.gameFxView.notNextExportChangeState(store.notNextEndEditExportGameFx)
        shell.headPhoneMonitorView.notNextCopyChangeState(store.notNextEndEditCopyHPMoni)
        shell.headPhoneMonitorView.notNextDeleteChangeState(store.notNextEndEditDeleteHPMoni)
        shell.headPhoneMonitorView.notNextExportChangeState(store.notNextEndEditExportHPMoni)
    }

    function savePageFlags() {
        store.notNextEndSaveTo = shell.pages.some(page => page.notNext)
        store.notNextEndCopyright = shell.pages.some(page => page.notNextCopyright)
        store.notNextEndSavePresetMicEq = shell.micSettingView.notNextPreset
        store.notNextEndSavePresetVoice = shell.micFxView.notNextPreset
        store.notNextEndEditCopyGameFx = shell.gameFxView.notNextCopy
        store.notNextEndEditDeleteGameFx = shell.gameFxView.notNextDelete
        store.notNextEndEditExportGameFx = shell.gameFxView.notNextExport
        store.notNextEndEditCopyHPMoni = shell.headPhoneMonitorView.notNextCopy
        store.notNextEndEditDeleteHPMoni = shell.headPhoneMonitorView.notNextDelete
        store.notNextEndEditExportHPMoni = shell.headPhoneMonitorView.notNextExport
    }

    function applyStyleChoices() {
        const labelOpacity = validOpacity(store.labelOpacity, 100)
        const lineOpacity = validOpacity(store.lineOpacity, 255)
        const highlight = validColor(store.highlightColor)
        if (labelOpacity >= 0)
            Style.current.labelOpacity = labelOpacity
        if (lineOpacity >= 0)
            Style.current.lineOpacity = lineOpacity
        if (highlight !== "")
            Style.current.venderColor = highlight
        const view = shell.settingsView
        view.setCustomColor(validColor(store.highlightCustomColor))
        view.setOpacity()
    }

    // The scale is checked against the screen before the window is placed,
    // so that the window is placed at the size it then has.
    function load() {
        const view = shell.settingsView
        const language = validLanguage(store.currentLanguage)
        const background = validBackground(store[currentBackgroundKey()])
        view.toolTipOn = store.toolTipOn
        view.setToolTipOnf()
        view.currentLanguage = language
        view.currentBackImage = background
        shell.showBackground(background)
        const scale = fittingScale(validScale(store.scaleSize))
        view.scaleSize = scale
        placeMainWindow(scale)
        if (applicationInitialized) {
            applicationInitialized = false
            shell.resetMeterWindow()
        } else {
            placeMeterWindow()
        }
        shell.applyScale(scale)
        // The first placement is kept too, so the next start opens there.
        store.x = shell.x
        store.y = shell.y
        view.updateMenu()
        applyPageFlags()
        applyStyleChoices()
        QKApplication.currentLanguage = language
        QKApplication.meterType = store.meterType
        QKApplication.micEffectOnf = store.micEffectOnf
        loaded = true
    }

    function save() {
        const view = shell.settingsView
        store.toolTipOn = view.toolTipOn
        store.currentLanguage = view.currentLanguage
        store.scaleSize = view.scaleSize * 100
        store[currentBackgroundKey()] = view.currentBackImage
        savePageFlags()
        store.screenName = WindowPlacement.screenKey(screenOf(shell))
        store.labelOpacity = Style.current.labelOpacity
        store.lineOpacity = Style.current.lineOpacity
        store.highlightColor = Style.current.venderColor.toString()
        store.highlightCustomColor = view.customColor()
        store.meterType = QKApplication.meterType
        store.micEffectOnf = QKApplication.micEffectOnf
    }

    function initializeApplication(withModifier) {
        if (QKApplication.modelID !== 0)
            store.currentBackImageCl = collaborationHomeImage
        store.currentLanguage = SystemLanguage.fromLocale(systemLocaleName)
        store.toolTipOn = true
        store.scaleSize = 100
        for (const key of ["homeGuide", "micSettingsGuide", "micFxGuide", "gameFxGuide", "headPhoneMonitorGuide",
                           "streamOutputMixerGuide", "notNextEndSaveTo", "notNextEndSavePresetMicEq",
                           "notNextEndSavePresetVoice", "notNextEndEditCopyGameFx", "notNextEndEditCopyHPMoni",
                           "notNextEndEditDeleteGameFx", "notNextEndEditDeleteHPMoni",
                           "notNextEndEditExportGameFx", "notNextEndEditExportHPMoni", "notNextEndCopyright",
                           "notNextPcMute"])
            store[key] = false
        store.micEffectOnf = true
        store.labelOpacity = Style.backup.labelOpacity
        store.lineOpacity = Style.backup.lineOpacity
        store.highlightColor = Style.backup.venderColor.toString()
        store.highlightCustomColor = ""
        store.screenName = WindowPlacement.screenKey(screens()[0])
        centreMainWindow(screens()[0])
        store.x = shell.x
        store.y = shell.y
        shell.closeMeterWindow()
        applicationInitialized = true
        if (withModifier)
            store.initialStart = false
        const scaled = shell.scaleSize > 1.0
        load()
        recentreOnMove = scaled
    }

    // The first connection of a collaboration edition shows its own
    // background (the first row not named "Velmor") once; afterwards the
    // stored one, when a row still begins with it.
    function validateBackground() {
        const key = currentBackgroundKey()
        let row = -1
        if (QKApplication.modelID !== 0 && !store.otherCo) {
            row = Style.current.bkgMenuArray.findIndex(text => text !== "Velmor")
            store.otherCo = true
        }
        if (row < 0)
            row = Math.max(backgroundRow(store[key]), 0)
        const path = Style.current.bkgPathArray[row * 7]
        store[key] = path
        shell.settingsView.currentBackImage = path
        shell.showBackground(path)
    }
}
