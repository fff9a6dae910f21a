import QtQuick
import "qrc:/view/common"
import "qrc:/view/common/style"

// The settings page: the device's settings (HARDWARE) and the application's
// (APPLICATION), switched by two tab labels. The shell owns the persistent
// values; this page edits them and raises signals.
ContentView {
    id: settingsView

    property bool hardwareOn: true
    property real scaleSize: 1.0
    property string currentBackImage: ""
    property alias currentLanguage: application.currentLanguage
    property bool modifierPressed: false
    property bool modifierPressedAppr: false
    property alias initOk: applicationInitializePopup.clickedRbutton
    property string customColorValue: ""
    readonly property alias hdmiInfoView: hardware.hdmiInfoView
    readonly property alias hardware: hardware
    readonly property alias application: application
    readonly property alias deviceInitializePopup: deviceInitializePopup
    readonly property alias applicationInitializePopup: applicationInitializePopup
    readonly property alias backupFailedPopup: backupFailedPopup

    signal openFirmwareUpdateView()
    signal busyInitialize()
    signal busyRecovery()

    name: "SETTINGS"
    pageConfirmationOpened: hardware.confirmationOpened || deviceInitializePopup.visible
                            || applicationInitializePopup.visible || backupFailedPopup.visible

    function refreshHdmi() {
        hardware.hdmiInfoView.refresh()
    }

    function updateMenu() {
        application.updateMenu()
    }

    function updateScaleMenu() {
        application.updateScaleMenu()
    }

    function isValidScale(scale) {
        return application.isValidScale(scale)
    }

    function selectedBackGroundMenuText() {
        return application.selectedBackGroundMenuText()
    }

    function refreshBackMenu() {
        application.refreshBackMenu()
    }

    // The opacity slider and the highlight colour list are experimental
    // controls this program never shows, so there is nothing to bring in line
    // with the style; the custom colour is only carried for the shell's store.
    function refreshHighLightMenu() {
    }

    function setOpacity() {
    }

    function setCustomColor(c) {
        customColorValue = c
    }

    function customColor() {
        return customColorValue
    }

    function setToolTipOnf() {
        application.setToolTipOnf()
    }

    function resetModifier() {
        modifierPressed = false
        modifierPressedAppr = false
    }

    function closeConfirmation() {
        closeMessage()
        for (const popup of [deviceInitializePopup, applicationInitializePopup, backupFailedPopup,
                             hardware.hdmiInfoView])
            popup.close()
    }

    Item {
        id: frame
        objectName: "settingsFrame"
        x: 92
        y: 68
        width: 785
        height: 440

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Style.current.functionBackColor
            border.width: 1
            border.color: Style.current.functionBorderColor
        }

        component TabLabel: Item {
            id: tab

            property string text
            property bool active
            property real centreX

            signal chosen()

            x: centreX - width / 2
            y: 22
            width: label.contentWidth
            height: 32

            GmText {
                id: label
                state: "Bold18p"
                color: tab.active ? Style.current.venderColor : "#e6e6e6"
                text: tab.text
            }
            Rectangle {
                objectName: "tabBar"
                x: (tab.width - width) / 2
                y: 38
                width: 109
                height: 4
                color: Style.current.venderColor
                visible: tab.active
            }
            MouseArea {
                anchors.fill: parent
                onClicked: tab.chosen()
            }
        }

        TabLabel {
            objectName: "hardwareTab"
            text: "HARDWARE"
            centreX: 246
            active: settingsView.hardwareOn
            onChosen: settingsView.hardwareOn = true
        }

        TabLabel {
            objectName: "applicationTab"
            text: "APPLICATION"
            centreX: 418
            active: !settingsView.hardwareOn
            onChosen: settingsView.hardwareOn = false
        }

        Rectangle {
            objectName: "tabLine"
            x: 1
            y: 64
            width: frame.width - 2
            height: 1
            color: Style.current.functionBorderColor
        }
    }

    SettingsHardware {
        id: hardware
        objectName: "settingsHardware"
        x: 92
        y: 132
        view: settingsView
        visible: settingsView.hardwareOn
        onOpenFirmwareUpdateView: settingsView.openFirmwareUpdateView()
        onBusyInitialize: settingsView.busyInitialize()
        onBusyRecovery: settingsView.busyRecovery()
    }

    SettingsApprication {
        id: application
        objectName: "settingsApplication"
        x: 92
        y: 132
        view: settingsView
        visible: !settingsView.hardwareOn
    }

    component Question: SaveMessagePopup {
        specified: 3
        buttons: 1
        cButtonText: "CANCEL"
        rButtonText: "OK"
    }

    Question {
        id: deviceInitializePopup
        objectName: "deviceInitializePopup"
        upperText: qsTr("15300008")
        onClickedRbuttonChanged: hardware.initializeDevice()
    }

    // OK also flips initOk, on which the shell initializes its settings.
    Question {
        id: applicationInitializePopup
        objectName: "applicationInitializePopup"
        upperText: qsTr("15300009")
        onClickedRbuttonChanged: settingsView.busyInitialize()
    }

    SaveMessagePopup {
        id: backupFailedPopup
        objectName: "backupFailedPopup"
        specified: 3
        buttons: 0
        upperText: qsTr("15300010")
        rButtonText: "OK"
    }
}
