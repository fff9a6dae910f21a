import QtQuick
import QtQuick.Dialogs
import Qt.labs.settings
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/common/UserGuide.js" as UserGuide

// The device's settings: the HDMI inputs and the HDMI signal information
// (QK10 only), the user guide, the firmware update, the LED dimmer, backup
// and restore, and the factory reset. The places differ by model.
Item {
    id: hardware

    // The settings page, which holds the questions; popups are placed on it.
    property Item view
    readonly property bool qk10: Style.current.productID === ProductID.PID_QK10
    readonly property string manualSite: UserGuide.site
    readonly property string userGuideUrl: UserGuide.url(qk10)
    readonly property string backupFilter: qk10 ? "Backup files (*.qk10)" : "Backup files (*.qk20)"
    readonly property bool confirmationOpened: hdmiInfoView.visible
    readonly property alias hdmiInfoView: hdmiInfoView
    readonly property alias restoreDialog: restoreDialog
    readonly property alias backupDialog: backupDialog
    readonly property alias folders: folders

    signal openFirmwareUpdateView()
    signal busyInitialize()
    signal busyRecovery()

    width: 785
    height: 376

    function openUserGuide() {
        Qt.openUrlExternally(userGuideUrl)
    }

    function folderOf(fileUrl) {
        const text = fileUrl.toString()
        return text.substring(0, text.lastIndexOf("/"))
    }

    function restoreAccepted(fileUrl) {
        folders.recoveryUrl = folderOf(fileUrl)
        busyRecovery()
        fileAccessor.setBackupData(fileUrl)
    }

    function backupAccepted(fileUrl) {
        folders.backupUrl = folderOf(fileUrl)
        if (!fileAccessor.getBackupData(fileUrl))
            view.backupFailedPopup.open()
    }

    // The factory reset; the bridge resynchronises when the device confirms.
    function initializeDevice() {
        functionAccessor.sendFunctionReset()
        busyInitialize()
    }

    FileAccessor { id: fileAccessor }
    FunctionAccessor { id: functionAccessor }

    // The folders last used, kept in the application's settings store.
    Settings {
        id: folders
        property url recoveryUrl: ""
        property url backupUrl: ""
    }

    component Cell: SettingsItem {
        toolTipOn: hardware.view ? hardware.view.toolTipOn : true
    }

    // A list whose index is the parameter's value, both ways.
    component ParameterList: GmParameterList {
        boxWidth: 110
    }

    component RowButton: GmPushButton {
        y: 11
        width: 88
        height: 46
    }

    Cell {
        id: hdmiFrame
        objectName: "hdmiFrame"
        visible: hardware.qk10
        height: 158
        title: "HDMI"
        titleY: 14

        GmToolTipText {
            x: 100
            y: 50
            state: "Bold12p"
            color: "#e6e6e6"
            text: "HDCP Version"
            toolTipOn: hdmiFrame.toolTipOn
            toolTipText: qsTr("72600000")
        }
        GmToolTipText {
            x: 230
            y: 50
            state: "Bold12p"
            color: "#e6e6e6"
            text: "4K MODE"
            toolTipOn: hdmiFrame.toolTipOn
            toolTipText: qsTr("72610000")
        }

        Repeater {
            model: [
                { input: "IN 1", hdcp: VXParamID.PARAM_HDMI_HDCP_VERSION1, mode: VXParamID.PARAM_HDMI1_4K_MODE },
                { input: "IN 2", hdcp: VXParamID.PARAM_HDMI_HDCP_VERSION2, mode: VXParamID.PARAM_HDMI2_4K_MODE }
            ]
            delegate: Item {
                required property var modelData
                required property int index

                y: 74 + index * 40
                width: hdmiFrame.width
                height: 30

                GmText {
                    x: 28
                    height: 30
                    state: "Bold12p"
                    verticalAlignment: Text.AlignVCenter
                    color: "#e6e6e6"
                    text: modelData.input
                }
                ParameterList {
                    objectName: "hdcpList" + (index + 1)
                    x: 100
                    paramID: modelData.hdcp
                    model: ListModel {
                        ListElement { name: "AUTO" }
                        ListElement { name: "1.4" }
                    }
                }
                ParameterList {
                    objectName: "fourKList" + (index + 1)
                    x: 230
                    paramID: modelData.mode
                    model: ListModel {
                        ListElement { name: "MODE 1" }
                        ListElement { name: "MODE 2" }
                    }
                }
            }
        }
    }

    Cell {
        objectName: "userGuideFrame"
        row: hardware.qk10 ? 2 : 0
        title: "USER GUIDE"
        toolTipText: qsTr("72500000")

        RowButton {
            objectName: "userGuideButton"
            x: 260
            text: "OPEN"
            onClicked: hardware.openUserGuide()
        }
    }

    Cell {
        objectName: "firmwareFrame"
        row: 3
        title: "FIRMWARE"
        toolTipText: qsTr("72400000")

        GmModifierButton {
            id: installButton
            objectName: "installButton"
            x: 260
            y: 11
            text: "INSTALL"
            onReleasedChanged: {
                hardware.view.modifierPressed = modifierPressed
                hardware.openFirmwareUpdateView()
            }
        }
    }

    Cell {
        objectName: "hdmiInfoFrame"
        visible: hardware.qk10
        column: 1
        title: "HDMI SIGNAL INFO"
        toolTipText: qsTr("72620000")

        RowButton {
            objectName: "hdmiInfoButton"
            x: 260
            text: "SHOW"
            onClicked: hdmiInfoView.open()
        }
    }

    Cell {
        objectName: "ledDimmerFrame"
        column: hardware.qk10 ? 1 : 0
        row: 1
        title: "LED DIMMER"
        toolTipText: qsTr("72200000")

        ParameterList {
            objectName: "ledDimmerList"
            x: 218
            y: 19
            boxWidth: 130
            paramID: VXParamID.PARAM_LED_BRIGHTNESS
            model: ListModel {
                ListElement { name: "LOW" }
                ListElement { name: "HIGH" }
            }
        }
    }

    Cell {
        objectName: "backupFrame"
        column: hardware.qk10 ? 1 : 0
        row: 2
        title: "BACKUP"
        toolTipText: qsTr("72100000")

        RowButton {
            objectName: "restoreButton"
            x: 164
            text: "RESTORE"
            onClicked: restoreDialog.open()
        }
        RowButton {
            objectName: "backupButton"
            x: 260
            text: "BACKUP\nNOW"
            onClicked: backupDialog.open()
        }
    }

    Cell {
        objectName: "initializationFrame"
        column: 1
        row: 3
        title: "INITIALIZATION"
        toolTipText: qsTr("72300000")

        RowButton {
            objectName: "initializeButton"
            x: 260
            text: "INITIALIZE"
            onClicked: hardware.view.deviceInitializePopup.open()
        }
    }

    FileDialog {
        id: restoreDialog
        objectName: "restoreDialog"
        title: "Select a backup file"
        fileMode: FileDialog.OpenFile
        nameFilters: [hardware.backupFilter]
        currentFolder: folders.recoveryUrl
        onAccepted: hardware.restoreAccepted(selectedFile)
    }

    FileDialog {
        id: backupDialog
        objectName: "backupDialog"
        title: "File name to backup"
        fileMode: FileDialog.SaveFile
        nameFilters: [hardware.backupFilter]
        currentFolder: folders.backupUrl
        onAccepted: hardware.backupAccepted(selectedFile)
    }

    HdmiInfoView {
        id: hdmiInfoView
        objectName: "hdmiInfoView"
        parent: hardware.view
    }
}
