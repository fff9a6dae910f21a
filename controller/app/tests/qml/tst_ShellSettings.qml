import QtQuick
import QtTest
import QuickToolkit 1.0
import vxframework 1.0
import "qrc:/QKApplication"
import "qrc:/view/common/style"
import "qrc:/view/shell/WindowPlacement.js" as WindowPlacement

// The shell's settings store on the display (one 1920 x 1080 screen): what
// a stored file holds comes back checked, a save reads back unchanged, the
// first start, the application initialize and the background choice after
// the model id. Each case writes the store through one window and reads it
// through the next, as two runs of the application would.
Item {
    id: root

    property var shell: null

    Component {
        id: shellComponent
        ShellStandIn {}
    }

    TestCase {
        name: "ShellSettings"
        when: windowShown

        readonly property var defaults: ({
            toolTipOn: true, currentLanguage: "en_US", scaleSize: 100,
            currentBackImage: "qrc:/images/back_home.svg",
            currentBackImageCl: "qrc:/images/collab_svg/back_SVG/home_2.svg",
            screenName: "", x: 0, y: 0, initialStart: true, meterType: true, labelOpacity: -1, lineOpacity: -1,
            highlightColor: "", highlightCustomColor: "", qkMeterScreenName: "", qkMeterWindowX: 0,
            qkMeterWindowY: 0, qkMeterWindowWidth: 102, qkMeterWindowHeight: 118, qkMeterInit: true,
            micEffectOnf: true, notNextPcMute: false, otherCo: false, homeGuide: false, notNextEndSaveTo: false,
            notNextEndSavePresetMicEq: false, notNextEndEditCopyGameFx: false, notNextEndEditExportHPMoni: false
        })
        readonly property string primaryKey: WindowPlacement.screenKey(QuickApplication.screens[0])
        property var savedStyles: []

        function initTestCase() {
            savedStyles = [Style.current, Style.backup]
        }

        function cleanup() {
            closeShell()
            Style.current = savedStyles[0]
            Style.backup = savedStyles[1]
            QKApplication.modelID = 0
            QKApplication.meterType = true
            QKApplication.micEffectOnf = true
            // The next case starts from a store at its defaults.
            writeStore({})
            closeShell()
        }

        function openShell() {
            closeShell()
            root.shell = shellComponent.createObject(null)
            verify(root.shell !== null)
            return root.shell
        }

        function closeShell() {
            if (root.shell === null)
                return
            root.shell.destroy()
            root.shell = null
            // The store is written as its window goes.
            wait(0)
        }

        // A store holding the defaults but the given values, written as an
        // earlier run would have left it.
        function writeStore(values) {
            const store = openShell().shellSettings.store
            for (const key in defaults)
                store[key] = values.hasOwnProperty(key) ? values[key] : defaults[key]
            closeShell()
        }

        function loaded(values) {
            writeStore(values)
            const window = openShell()
            window.shellSettings.load()
            return window
        }

        function useStyle(name) {
            const component = Qt.createComponent("qrc:/view/common/style/" + name + ".qml")
            Style.current = component.createObject(root)
            Style.backup = component.createObject(root)
        }

        function test_storedValueReadBack_data() {
            return [
                { tag: "unknown language", key: "currentLanguage", stored: "fr_FR",
                  read: w => w.settingsView.currentLanguage, expected: "en_US" },
                { tag: "Japanese kept", key: "currentLanguage", stored: "ja_JP",
                  read: w => w.settingsView.currentLanguage, expected: "ja_JP" },
                { tag: "scale 130 % is no factor", key: "scaleSize", stored: 130, read: w => w.scaleSize, expected: 1.0 },
                { tag: "scale 0", key: "scaleSize", stored: 0, read: w => w.scaleSize, expected: 1.0 },
                { tag: "scale 150 % kept", key: "scaleSize", stored: 150, read: w => w.scaleSize, expected: 1.5 },
                { tag: "scale 200 % too large for the screen", key: "scaleSize", stored: 200,
                  read: w => w.scaleSize, expected: 1.0 },
                { tag: "background of no row", key: "currentBackImage", stored: "file:///etc/passwd",
                  read: w => w.shownBackground, expected: "qrc:/images/back_home.svg" },
                { tag: "background kept", key: "currentBackImage", stored: "qrc:/images/back_home.svg",
                  read: w => w.settingsView.currentBackImage, expected: "qrc:/images/back_home.svg" },
                { tag: "tips off kept", key: "toolTipOn", stored: false, read: w => w.settingsView.toolTipOn,
                  expected: false },
                { tag: "label opacity out of range", key: "labelOpacity", stored: 400,
                  read: w => Style.current.labelOpacity, expected: 20 },
                { tag: "label opacity kept", key: "labelOpacity", stored: 45,
                  read: w => Style.current.labelOpacity, expected: 45 },
                { tag: "highlight colour that is no colour", key: "highlightColor", stored: "red; x",
                  read: w => Style.current.venderColor.toString(), expected: "#00cfff" },
                { tag: "highlight colour kept", key: "highlightColor", stored: "#fe642d",
                  read: w => Style.current.venderColor.toString(), expected: "#fe642d" }
            ]
        }

        function test_storedValueReadBack(data) {
            useStyle("Model0000Style")
            const values = {}
            values[data.key] = data.stored
            compare(data.read(loaded(values)), data.expected)
        }

        function test_windowPlacement_data() {
            return [
                { tag: "unknown screen: centred", screenName: "ghost:0", x: 50, y: 60, expected: [480, 270] },
                { tag: "no screen stored: centred", screenName: "", x: 50, y: 60, expected: [480, 270] },
                { tag: "stored screen and position kept", screenName: "primary", x: 100, y: 120,
                  expected: [100, 120] },
                { tag: "off the right and bottom", screenName: "primary", x: 5000, y: 4000, expected: [960, 540] },
                { tag: "off the left and top", screenName: "primary", x: -300, y: -20, expected: [0, 0] }
            ]
        }

        function test_windowPlacement(data) {
            const screenName = data.screenName === "primary" ? primaryKey : data.screenName
            const window = loaded({ screenName: screenName, x: data.x, y: data.y })
            verify(window.visible)
            compare([window.x, window.y], data.expected)
            compare([QKApplication.screenWidth, QKApplication.screenHeight], [1920, 1080])
        }

        function test_meterWindowPlacement_data() {
            return [
                { tag: "present screen, clamped", screenName: "primary", x: 1900, y: -50, expected: [1818, 0] },
                { tag: "present screen, kept", screenName: "primary", x: 300, y: 200, expected: [300, 200] }
            ]
        }

        function test_meterWindowPlacement(data) {
            const window = loaded({ qkMeterScreenName: primaryKey, qkMeterWindowX: data.x, qkMeterWindowY: data.y })
            compare([window.qkMeterWindow.settingsX, window.qkMeterWindow.settingsY], data.expected)
            compare([window.qkMeterWindow.settingsWidth, window.qkMeterWindow.settingsHeight], [102, 118])
        }

        function test_meterWindowOnAnAbsentScreenStaysPut() {
            const window = loaded({ qkMeterScreenName: "ghost:1", qkMeterWindowX: 700, qkMeterWindowY: 500 })
            compare([window.qkMeterWindow.settingsX, window.qkMeterWindow.settingsY], [0, 0])
        }

        function test_saveThenLoad() {
            useStyle("Model0000Style")
            let window = loaded({})
            const view = window.settingsView
            view.toolTipOn = false
            view.currentLanguage = "ja_JP"
            view.scaleSize = 1.25
            view.setCustomColor("#123456")
            window.micSettingView.notNextPreset = true
            window.gameFxView.notNextDeleteChangeState(true)
            window.headPhoneMonitorView.notNextExportChangeState(true)
            window.homeView.notNextChangeState(true)
            Style.current.labelOpacity = 35
            Style.current.lineOpacity = 200
            Style.current.venderColor = "#fe642d"
            QKApplication.meterType = false
            QKApplication.micEffectOnf = false
            window.x = 200
            window.y = 150
            window.shellSettings.save()
            closeShell()

            useStyle("Model0000Style")
            window = openShell()
            window.shellSettings.load()
            compare(window.settingsView.toolTipOn, false)
            compare(window.settingsView.currentLanguage, "ja_JP")
            compare(QKApplication.currentLanguage, "ja_JP")
            compare(window.scaleSize, 1.25)
            compare(window.settingsView.customColor(), "#123456")
            verify(window.micSettingView.notNextPreset)
            verify(!window.micFxView.notNextPreset)
            verify(window.gameFxView.notNextDelete)
            verify(!window.gameFxView.notNextCopy)
            verify(window.headPhoneMonitorView.notNextExport)
            verify(window.pages.every(page => page.notNext))
            compare(Style.current.labelOpacity, 35)
            compare(Style.current.lineOpacity, 200)
            compare(Style.current.venderColor.toString(), "#fe642d")
            compare(QKApplication.meterType, false)
            compare(QKApplication.micEffectOnf, false)
            compare(window.shellSettings.store.screenName, primaryKey)
            compare([window.x, window.y], [200, 150])
            window.settingsView.currentLanguage = "en_US"
        }

        function test_firstStart_data() {
            return [
                { tag: "Japanese system", locale: "ja_JP", language: "ja_JP" },
                { tag: "Taiwanese Chinese system", locale: "zh_TW", language: "zh_CN" },
                { tag: "French system", locale: "fr_FR", language: "en_US" }
            ]
        }

        // Only the first start takes the system's language (and installs
        // the user presets); later starts keep what the user chose.
        function test_firstStart(data) {
            writeStore({ initialStart: false, currentLanguage: "en_US" })
            let window = openShell()
            window.shellSettings.systemLocaleName = data.locale
            window.shellSettings.firstStart()
            compare(VXScreen.window, window)
            verify(window.shellSettings.store.initialStart)
            compare(window.shellSettings.store.currentLanguage, data.language)
            window.shellSettings.store.currentLanguage = "en_US"
            closeShell()

            window = openShell()
            window.shellSettings.systemLocaleName = data.locale
            window.shellSettings.firstStart()
            compare(window.shellSettings.store.currentLanguage, "en_US")
        }

        function test_initializeApplication_data() {
            return [
                { tag: "plain", withModifier: false, initialStart: true },
                { tag: "with the modifier keys: presets installed again at the next start", withModifier: true,
                  initialStart: false }
            ]
        }

        function test_initializeApplication(data) {
            useStyle("Model0000Style")
            const window = loaded({ toolTipOn: false, scaleSize: 125, homeGuide: true, notNextEndSaveTo: true,
                                    notNextEndSavePresetMicEq: true, notNextEndEditCopyGameFx: true,
                                    notNextEndEditExportHPMoni: true, notNextPcMute: true, micEffectOnf: false,
                                    labelOpacity: 50, highlightColor: "#123456", highlightCustomColor: "#654321",
                                    screenName: primaryKey, x: 10, y: 20 })
            compare(window.scaleSize, 1.25)
            window.calls = []
            window.shellSettings.systemLocaleName = "zh_TW"
            window.shellSettings.initializeApplication(data.withModifier)
            const store = window.shellSettings.store
            for (const key of ["homeGuide", "notNextEndSaveTo", "notNextEndSavePresetMicEq",
                               "notNextEndEditCopyGameFx", "notNextEndEditExportHPMoni", "notNextPcMute"])
                compare(store[key], false, key)
            compare(store.toolTipOn, true)
            compare(store.scaleSize, 100)
            compare(store.micEffectOnf, true)
            compare(store.currentLanguage, "zh_CN")
            compare(store.labelOpacity, 20)
            compare(store.highlightColor, "#00cfff")
            compare(store.highlightCustomColor, "")
            compare(store.initialStart, data.initialStart)
            // Loaded again: the page and the window follow the defaults.
            compare(window.settingsView.currentLanguage, "zh_CN")
            compare(window.settingsView.toolTipOn, true)
            compare(window.scaleSize, 1.0)
            verify(window.pages.every(page => !page.notNext))
            compare(window.calls, ["closeMeterWindow", "resetMeterWindow"])
            // The scaled window was centred at its old size; the first move
            // afterwards centres it at the new one.
            verify(window.shellSettings.recentreOnMove)
            window.x = 5
            tryVerify(() => window.x === 480 && window.y === 270, 5000, "at " + window.x + ", " + window.y)
            verify(!window.shellSettings.recentreOnMove)
            window.settingsView.currentLanguage = "en_US"
        }

        function test_backgroundAfterModelId_data() {
            const collaborationHome = "qrc:/images/collab_svg/back_SVG/home_2.svg"
            return [
                { tag: "first collaboration connection", otherCo: false, stored: "qrc:/images/back_home.svg",
                  expected: collaborationHome },
                { tag: "saved background kept", otherCo: true, stored: "qrc:/images/back_home.svg",
                  expected: "qrc:/images/back_home.svg" },
                { tag: "saved collaboration background kept", otherCo: true, stored: collaborationHome,
                  expected: collaborationHome },
                { tag: "unknown background", otherCo: true, stored: "qrc:/images/none.svg",
                  expected: "qrc:/images/back_home.svg" }
            ]
        }

        function test_backgroundAfterModelId(data) {
            const window = loaded({ otherCo: data.otherCo, currentBackImageCl: data.stored })
            QKApplication.modelID = 1
            useStyle("Model0100Style")
            window.shellSettings.validateBackground()
            compare(window.shellSettings.store.currentBackImageCl, data.expected)
            compare(window.shownBackground, data.expected)
            compare(window.settingsView.currentBackImage, data.expected)
            verify(window.shellSettings.store.otherCo)
            compare(window.shellSettings.store.currentBackImage, "qrc:/images/back_home.svg")
        }

        function test_standardEditionKeepsItsOwnBackground() {
            const window = loaded({ otherCo: false, currentBackImage: "qrc:/images/none.svg" })
            useStyle("Model0001Style")
            window.shellSettings.validateBackground()
            compare(window.shellSettings.store.currentBackImage, "qrc:/images/QK20_back.svg")
            verify(!window.shellSettings.store.otherCo)
        }
    }
}
