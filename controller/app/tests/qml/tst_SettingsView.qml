import QtQuick
import QtTest
import QtQuick.Controls
import QuickToolkit 1.0
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"

// The settings page on the display over a simulated QK10: where its items
// stand, its lists bound to the mixer's parameters both ways, the user
// guide, the firmware button, backup and restore through files (also through
// the real dialog), a backup that cannot be written, the factory reset, the
// scale limit, the language and background lists, and the HDMI signal
// information as the mixer reports it.
Item {
    id: root
    width: 960
    height: 540

    readonly property int ledId: VXParamID.PARAM_LED_BRIGHTNESS

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    ParameterModelBridge {
        id: bridge
        // As the shell does.
        onRecievedHDMIInfoSignals: if (root.page) root.page.refreshHdmi()
    }

    property var page: null

    // Reads the mixer's values as the bridge holds them.
    VXParameterAccessor {
        id: probe
        channelNo: 0
    }

    Component {
        id: viewComponent
        SettingsView {}
    }

    SignalSpy {
        id: busyInitializeSpy
        signalName: "busyInitialize"
    }

    SignalSpy {
        id: busyRecoverySpy
        signalName: "busyRecovery"
    }

    SignalSpy {
        id: firmwareSpy
        signalName: "openFirmwareUpdateView"
    }

    TestCase {
        name: "SettingsView"
        when: windowShown

        property var view

        function initTestCase() {
            verify(QKTestRig.plug("QK10"))
            verify(QKTestRig.waitUntilReady())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
        }

        function init() {
            view = createTemporaryObject(viewComponent, root)
            verify(view)
            root.page = view
            for (const spy of [busyInitializeSpy, busyRecoverySpy, firmwareSpy]) {
                spy.target = view
                spy.clear()
            }
        }

        function cleanup() {
            QKTestRig.dropFileRights(false)
            root.page = null
            mouseMove(root, 950, 530)
        }

        function child(name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }

        function requests(kind, from) {
            return QKTestRig.received().filter(r => r.kind === kind).slice(from)
        }

        // Opens the list and clicks its entry, as a user chooses.
        function choose(list, index) {
            mouseClick(list, 65, 15)
            tryCompare(list.popup, "opened", true, 5000)
            const row = list.popup.contentItem.itemAtIndex(index)
            verify(row, "entry " + index)
            mouseClick(row, 20, 15)
            tryCompare(list.popup, "visible", false, 5000)
        }

        function names(list) {
            const result = []
            for (let i = 0; i < list.count; ++i)
                result.push(list.textAt(i))
            return result
        }

        // Turns the mixer's knob and waits until the bridge has heard of it.
        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) !== value)
                verify(QKTestRig.turnKnob(id, 0, value))
            probe.paramID = id
            tryVerify(() => probe.value() === value, 5000, "the bridge has " + value)
        }

        function test_itemsStandInTheirPlaces() {
            const places = [["hdmiFrame", 18, 23, 158], ["userGuideFrame", 18, 199, 68],
                            ["firmwareFrame", 18, 287, 68], ["hdmiInfoFrame", 399, 23, 68],
                            ["ledDimmerFrame", 399, 113, 68], ["backupFrame", 399, 199, 68],
                            ["initializationFrame", 399, 287, 68]]
            for (const [name, x, y, height] of places) {
                const frame = child(name)
                verify(frame.visible, name)
                compare(Qt.point(frame.x, frame.y), Qt.point(x, y), name)
                compare(frame.width, 368, name)
                compare(frame.height, height, name)
            }
            compare(child("backupButton").text, "BACKUP\nNOW")
        }

        function test_listsFollowTheMixerBothWays_data() {
            return [
                { tag: "HDCP version of IN 1", list: "hdcpList1", id: VXParamID.PARAM_HDMI_HDCP_VERSION1,
                  names: ["AUTO", "1.4"] },
                { tag: "HDCP version of IN 2", list: "hdcpList2", id: VXParamID.PARAM_HDMI_HDCP_VERSION2,
                  names: ["AUTO", "1.4"] },
                { tag: "4K mode of IN 1", list: "fourKList1", id: VXParamID.PARAM_HDMI1_4K_MODE,
                  names: ["MODE 1", "MODE 2"] },
                { tag: "4K mode of IN 2", list: "fourKList2", id: VXParamID.PARAM_HDMI2_4K_MODE,
                  names: ["MODE 1", "MODE 2"] },
                { tag: "LED dimmer", list: "ledDimmerList", id: VXParamID.PARAM_LED_BRIGHTNESS,
                  names: ["LOW", "HIGH"] }
            ]
        }

        function test_listsFollowTheMixerBothWays(data) {
            const list = child(data.list)
            compare(names(list), data.names)
            setOnMixer(data.id, 0)
            tryCompare(list, "currentIndex", 0, 5000)
            choose(list, 1)
            tryVerify(() => QKTestRig.parameter(data.id, 0) === 1, 5000, "sent to the mixer")
            verify(QKTestRig.turnKnob(data.id, 0, 0))
            tryCompare(list, "currentIndex", 0, 5000)
            verify(QKTestRig.turnKnob(data.id, 0, 1))
            tryCompare(list, "currentIndex", 1, 5000)
            setOnMixer(data.id, 0)
        }

        function test_userGuideOpensTheModelsPage() {
            mouseClick(child("userGuideButton"))
            compare(QKTestRig.lastOpenedUrl().toString(), view.hardware.manualSite + "/pa/interfaces/qk10/")
        }

        function test_installAsksForTheFirmwareViewWithTheModifiers_data() {
            return [
                { tag: "plain", modifiers: Qt.NoModifier, pressed: false },
                { tag: "Control and Shift", modifiers: Qt.ControlModifier | Qt.ShiftModifier, pressed: true },
                { tag: "Shift alone", modifiers: Qt.ShiftModifier, pressed: false }
            ]
        }

        function test_installAsksForTheFirmwareViewWithTheModifiers(data) {
            const button = child("installButton")
            mousePress(button)
            if (data.modifiers !== Qt.NoModifier)
                keyPress(Qt.Key_Shift, data.modifiers)
            mouseRelease(button)
            if (data.modifiers !== Qt.NoModifier)
                keyRelease(Qt.Key_Shift, Qt.NoModifier)
            compare(firmwareSpy.count, 1)
            compare(view.modifierPressed, data.pressed)
            view.resetModifier()
            verify(!view.modifierPressed)
        }

        function test_backupWritesAFileThatRestoreReadsBack() {
            const folder = QKTestRig.scratchFolder("backups")
            verify(folder.toString() !== "")
            const file = folder + "/mine.qk10"
            const led = child("ledDimmerList")
            setOnMixer(ledId, 1)
            tryCompare(led, "currentIndex", 1, 5000)

            view.hardware.backupAccepted(file)
            verify(NewPath.fromUrl(file).isFile, "backup written")
            compare(view.hardware.folders.backupUrl.toString(), folder.toString())
            verify(!view.backupFailedPopup.visible)

            verify(QKTestRig.turnKnob(ledId, 0, 0))
            tryCompare(led, "currentIndex", 0, 5000)
            view.hardware.restoreAccepted(file)
            compare(busyRecoverySpy.count, 1)
            compare(view.hardware.folders.recoveryUrl.toString(), folder.toString())
            tryVerify(() => QKTestRig.parameter(ledId, 0) === 1, 5000, "restored into the mixer")
            tryCompare(led, "currentIndex", 1, 5000)
            setOnMixer(ledId, 0)
        }

        // Qt 6.4's own save dialog (where the system has none) does not take a
        // typed name, so the real dialog is driven here for the restore.
        function test_restoreThroughTheDialog() {
            const folder = QKTestRig.scratchFolder("dialog")
            setOnMixer(ledId, 0)
            tryCompare(child("ledDimmerList"), "currentIndex", 0, 5000)
            view.hardware.backupAccepted(folder + "/through dialog.qk10")
            verify(QKTestRig.turnKnob(ledId, 0, 1))
            tryCompare(child("ledDimmerList"), "currentIndex", 1, 5000)
            view.hardware.folders.recoveryUrl = folder

            const dialog = view.hardware.restoreDialog
            compare(dialog.title, "Select a backup file")
            compare(dialog.nameFilters, ["Backup files (*.qk10)"])
            compare(view.hardware.backupDialog.title, "File name to backup")
            compare(view.hardware.backupDialog.nameFilters, ["Backup files (*.qk10)"])
            mouseClick(child("restoreButton"))
            tryCompare(dialog, "visible", true, 5000)
            compare(dialog.currentFolder.toString(), folder.toString())
            let file = null
            tryVerify(() => (file = findChild(root.Overlay.overlay, "fileDialogDelegate0")) !== null, 5000,
                      "the backup listed")
            mouseClick(file)
            QKTestRig.saveScreenshot(view, "settings_restore_dialog_qk10")
            mouseDoubleClickSequence(file)
            tryCompare(dialog, "visible", false, 5000)
            compare(busyRecoverySpy.count, 1)
            tryVerify(() => QKTestRig.parameter(ledId, 0) === 0, 5000, "restored into the mixer")
            setOnMixer(ledId, 1)
        }

        function test_aBackupThatCannotBeWrittenIsReported() {
            const folder = QKTestRig.scratchFolder("locked", true)
            QKTestRig.dropFileRights(true)
            view.hardware.backupAccepted(folder + "/mine.qk10")
            QKTestRig.dropFileRights(false)
            verify(!NewPath.fromUrl(folder + "/mine.qk10").exists(), "nothing written")
            const popup = view.backupFailedPopup
            tryVerify(() => popup.opened, 5000, "15300010 shown")
            compare(popup.upperText, "Failed to write to the file\nSpecify a different folder")
            verify(popup.buttonAt(2).visible)
            verify(!popup.buttonAt(1).visible)
            verify(view.confirmationOpened)
            QKTestRig.saveScreenshot(view, "settings_backup_failed_qk10")
            mouseClick(popup.buttonAt(2))
            tryVerify(() => !popup.visible, 5000)
            verify(!view.confirmationOpened)
        }

        // The LED dimmer's factory value is HIGH, the HDCP version's AUTO.
        function test_factoryResetResynchronises() {
            const led = child("ledDimmerList")
            const hdcp = child("hdcpList1")
            const hdcpId = VXParamID.PARAM_HDMI_HDCP_VERSION1
            setOnMixer(ledId, 0)
            setOnMixer(hdcpId, 1)
            tryCompare(led, "currentIndex", 0, 5000)
            tryCompare(hdcp, "currentIndex", 1, 5000)
            const from = requests(QKTestRig.FactoryReset, 0).length
            mouseClick(child("initializeButton"))
            const popup = view.deviceInitializePopup
            tryVerify(() => popup.opened, 5000)
            compare(popup.upperText, "Initializes the unit to factory default status.")
            mouseClick(popup.buttonAt(2))
            tryVerify(() => !popup.visible, 5000)
            compare(busyInitializeSpy.count, 1)
            tryCompare(requests(QKTestRig.FactoryReset, from), "length", 1, 5000)
            tryVerify(() => QKTestRig.parameter(ledId, 0) === 1 && QKTestRig.parameter(hdcpId, 0) === 0, 5000,
                      "the mixer reset")
            tryCompare(led, "currentIndex", 1, 5000)
            tryCompare(hdcp, "currentIndex", 0, 5000)
        }

        function test_cancelledResetSendsNothing() {
            const from = requests(QKTestRig.FactoryReset, 0).length
            mouseClick(child("initializeButton"))
            const popup = view.deviceInitializePopup
            tryVerify(() => popup.opened, 5000)
            mouseClick(popup.buttonAt(1))
            tryVerify(() => !popup.visible, 5000)
            wait(200)
            compare(requests(QKTestRig.FactoryReset, from).length, 0)
            compare(busyInitializeSpy.count, 0)
        }

        function test_scaleLimit_data() {
            return [
                { tag: "1920 x 1080", width: 1920, height: 1080, stored: 1.5,
                  offered: ["100%", "125%", "150%", "175%"], scale: 1.5 },
                { tag: "1280 x 800", width: 1280, height: 800, stored: 1.0, offered: ["100%"], scale: 1.0 },
                { tag: "stored 2.0 on a small screen", width: 1280, height: 800, stored: 2.0,
                  offered: ["100%"], scale: 1.0 },
                { tag: "largest that fits is not offered", width: 1920, height: 1080, stored: 2.0,
                  offered: ["100%", "125%", "150%", "175%"], scale: 1.0 },
                { tag: "every factor fits", width: 3840, height: 2160, stored: 3.0,
                  offered: ["100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%"], scale: 1.0 },
                { tag: "nothing fits", width: 800, height: 500, stored: 1.0, offered: ["100%"], scale: 1.0 }
            ]
        }

        function test_scaleLimit(data) {
            QKApplication.screenWidth = data.width
            QKApplication.screenHeight = data.height
            view.scaleSize = data.stored
            view.updateScaleMenu()
            const list = child("scaleList")
            compare(names(list), data.offered)
            compare(view.scaleSize, data.scale)
            compare(list.currentName, Math.round(data.scale * 100) + "%")
            const factors = [1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0]
            for (let i = 0; i < factors.length; ++i)
                compare(view.isValidScale(factors[i]), i < data.offered.length, String(factors[i]))
        }

        function test_choosingAScaleSetsIt() {
            QKApplication.screenWidth = 1920
            QKApplication.screenHeight = 1080
            view.scaleSize = 1.0
            view.updateMenu()
            view.hardwareOn = false
            choose(child("scaleList"), 3)
            compare(view.scaleSize, 1.75)
        }

        function test_languageListInTheSelectorsOrder() {
            view.hardwareOn = false
            const list = child("languageList")
            compare(names(list), ["English", "Japanese", "Chinese"])
            compare(list.currentName, "English")
            const tip = child("userGuideFrame")
            const english = tip.toolTipText
            choose(list, 1)
            compare(view.currentLanguage, "ja_JP")
            verify(tip.toolTipText !== english, "retranslated")
            compare(list.currentName, "Japanese")
            view.currentLanguage = "zh_CN"
            compare(list.currentName, "Chinese")
            view.currentLanguage = "en_US"
            compare(list.currentName, "English")
            compare(tip.toolTipText, english)
        }

        function test_backgroundListOfTheModel_data() {
            return [
                { tag: "QK10", modelID: 0, names: ["Velmor"], choose: 0, image: "qrc:/images/back_home.svg" },
                { tag: "collaboration edition", modelID: 1, names: ["Velmor", "Collab"], choose: 1,
                  image: "qrc:/images/collab_svg/back_SVG/home_2.svg" }
            ]
        }

        function test_backgroundListOfTheModel(data) {
            QKApplication.modelID = data.modelID
            view.currentBackImage = ""
            view.refreshBackMenu()
            view.hardwareOn = false
            const list = child("backgroundList")
            compare(names(list), data.names)
            compare(list.currentIndex, 0)
            choose(list, data.choose)
            compare(view.currentBackImage, data.image)
            compare(view.selectedBackGroundMenuText(), data.names[data.choose])
            view.refreshBackMenu()
            compare(list.currentIndex, data.choose, "follows the current background")
            QKApplication.modelID = 0
        }

        function test_tipsSwitchSetsTheToolTips() {
            view.hardwareOn = false
            view.toolTipOn = false
            view.setToolTipOnf()
            const tips = child("tipsSwitch")
            verify(!tips.checked)
            mouseClick(tips)
            verify(view.toolTipOn)
            compare(child("backgroundFrame").toolTipOn, true)
            mouseClick(tips)
            verify(!view.toolTipOn)
            compare(child("backgroundFrame").toolTipOn, false)
        }

        function test_applicationInitializeAsksAndReports_data() {
            return [
                { tag: "OK", button: 2, modifiers: Qt.NoModifier, pressed: false, initialized: 1 },
                { tag: "OK with Control and Shift", button: 2, modifiers: Qt.ControlModifier | Qt.ShiftModifier,
                  pressed: true, initialized: 1 },
                { tag: "CANCEL", button: 1, modifiers: Qt.NoModifier, pressed: false, initialized: 0 }
            ]
        }

        function test_applicationInitializeAsksAndReports(data) {
            view.hardwareOn = false
            const initOk = view.initOk
            const button = child("applicationInitializeButton")
            mousePress(button)
            if (data.modifiers !== Qt.NoModifier)
                keyPress(Qt.Key_Shift, data.modifiers)
            mouseRelease(button)
            if (data.modifiers !== Qt.NoModifier)
                keyRelease(Qt.Key_Shift, Qt.NoModifier)
            compare(view.modifierPressedAppr, data.pressed)
            const popup = view.applicationInitializePopup
            tryVerify(() => popup.opened, 5000)
            verify(view.confirmationOpened)
            compare(popup.upperText, "Initializes the application.\nThe unit settings will not be initialized.")
            mouseClick(popup.buttonAt(data.button))
            tryVerify(() => !popup.visible, 5000)
            compare(busyInitializeSpy.count, data.initialized)
            compare(view.initOk !== initOk, data.initialized === 1)
        }

        function test_closeConfirmationClosesEveryQuestion() {
            view.deviceInitializePopup.open()
            tryVerify(() => view.deviceInitializePopup.opened, 5000)
            verify(view.confirmationOpened)
            view.closeConfirmation()
            tryVerify(() => !view.confirmationOpened, 5000)
        }

        function test_tabsSwitchTheSections() {
            verify(child("settingsHardware").visible)
            verify(!child("settingsApplication").visible)
            mouseClick(child("applicationTab"))
            verify(!view.hardwareOn)
            verify(child("settingsApplication").visible)
            mouseClick(child("hardwareTab"))
            verify(view.hardwareOn)
        }

        function test_hdmiLinesAsTheMixerReports_data() {
            return [
                { tag: "no signal", codes: [127, 127, 127, 127, 127, 127, 127, 127, 0, 127],
                  lines: ["VIDEO : No Signal -", "COLOR : No Signal - -", "HDR   : No Signal",
                          "AUDIO : No Signal -", "HDCP  : No Signal"] },
                { tag: "resolution code 9", codes: [9, 4, 1, 1, 1, 1, 1, 5, 1, 1],
                  lines: ["VIDEO :  60Hz", "COLOR : YCbCr 4:4:4 30bit", "HDR   : HDR10",
                          "AUDIO : 5.1ch 48kHz", "HDCP  : On"] },
                { tag: "4K signal", codes: [8, 3, 0, 2, 2, 2, 3, 2, 0, 0],
                  lines: ["VIDEO : 4K 50Hz", "COLOR : RGB 4:2:0 36bit", "HDR   : HLG", "AUDIO : 2ch 96kHz",
                          "HDCP  : Off"] }
            ]
        }

        function test_hdmiLinesAsTheMixerReports(data) {
            const popup = view.hdmiInfoView
            verify(QKTestRig.setHdmiInfo(data.codes, true))
            tryCompare(popup, "lines", data.lines, 5000)
            mouseClick(child("hdmiInfoButton"))
            tryVerify(() => popup.opened, 5000)
            const close = findChild(popup.contentItem, "closeButton")
            verify(close.activeFocus, "CLOSE takes the focus")
            const last = findChild(popup.contentItem, "line4")
            tryVerify(() => last.y > 0, 5000, "laid out")
            verify(last.mapToItem(close, 0, last.height).y <= 0, "the lines end above CLOSE")
            verify(view.confirmationOpened)
            QKTestRig.saveScreenshot(view, "settings_hdmi_info_" + data.tag.replace(/ /g, "_"))
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.visible, 5000)
            mouseClick(child("hdmiInfoButton"))
            tryVerify(() => popup.opened, 5000)
            mouseClick(findChild(popup.contentItem, "closeButton"))
            tryVerify(() => !popup.visible, 5000)
        }

        function test_hdmiPopupClosesOnlyByEscapeOrItsButton() {
            const popup = view.hdmiInfoView
            mouseClick(child("hdmiInfoButton"))
            tryVerify(() => popup.opened, 5000)
            mouseClick(root, 20, 20)
            wait(100)
            verify(popup.visible, "a click outside leaves it open")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.visible, 5000)
        }

        function test_screenshotsOfBothSections() {
            Style.current.productID = ProductID.PID_QK10
            QKApplication.screenWidth = 1920
            QKApplication.screenHeight = 1080
            view.updateMenu()
            wait(100)
            verify(QKTestRig.saveScreenshot(view, "settings_hardware_qk10") !== "")
            view.hardwareOn = false
            wait(100)
            verify(QKTestRig.saveScreenshot(view, "settings_application_qk10") !== "")
        }
    }
}
