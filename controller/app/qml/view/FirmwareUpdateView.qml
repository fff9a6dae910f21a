import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The firmware versions of the mixer, the update's start and its progress.
// Opening it makes the updater check the mixer; closing it lets the updater
// and its engine go.
Popup {
    id: firmwareUpdateView

    property string stateName: ""
    // Set by the shell before opening: the update is offered even for equal
    // versions.
    property bool modifierPressed: false
    // Set by the shell's start-up check: START takes the focus.
    property bool focusOk: false
    // Until the first opening the check's result does not change the state.
    property bool openedFlag: false
    property bool errorStatus: false
    property alias deviceID: vxFirmwareUpdater.deviceID
    // The check holds the main thread while the engine opens the mixer's
    // port, so it starts once the open popup is in a frame: the view shows
    // at once, and input given meanwhile waits for it rather than for the
    // port.
    property bool checkPending: false

    readonly property string alreadyUpdated: "Already updated."

    // A version row: label, colon and value text.
    component VersionRow: Item {
        property alias label: labelText.text
        property alias value: valueText.text

        GmText {
            id: labelText
            x: 125
            state: "Regular14p"
            color: "#ffffff"
        }
        GmText {
            id: colon
            x: 160
            state: "Regular14p"
            color: "#ffffff"
            text: ":"
        }
        GmText {
            id: valueText
            x: colon.x + colon.width + 10
            state: "Regular14p"
            color: "#ffffff"
        }
    }

    modal: true
    focus: true
    visible: false
    x: 183
    y: 103
    width: 582
    height: 334
    padding: 0
    closePolicy: vxFirmwareUpdater.updating ? Popup.NoAutoClose : Popup.CloseOnEscape

    function updating() {
        return vxFirmwareUpdater.updating
    }

    function updateVersion() {
        return vxFirmwareUpdater.updateVersion
    }

    function setFocus() {
        if (cancelButton.visible && !focusOk)
            cancelButton.forceActiveFocus()
        if (startButton.visible && focusOk)
            startButton.forceActiveFocus()
        if (okButton.visible)
            okButton.forceActiveFocus()
    }

    // The opening's state and focus, settled again after the check as when
    // the check ran before the opening.
    function settleOpening() {
        stateName = errorStatus ? "isNotHaveToUpdate" : "unknownUpdatable"
        if (cancelButton.visible)
            cancelButton.forceActiveFocus()
        if (okButton.visible)
            okButton.forceActiveFocus()
    }

    function startCheck() {
        if (!checkPending)
            return
        checkPending = false
        vxFirmwareUpdater.deviceID = "QK"
        vxFirmwareUpdater.options = { "modifierPressed": modifierPressed }
        settleOpening()
    }

    onAboutToShow: {
        stateName = "unknownUpdatable"
        checkPending = true
    }
    onOpened: {
        openedFlag = true
        settleOpening()
    }
    onAboutToHide: {
        checkPending = false
        vxFirmwareUpdater.deviceID = ""
        vxFirmwareUpdater.options = { "modifierPressed": false }
        modifierPressed = false
    }
    onClosed: focusOk = false

    VXFirmwareUpdater {
        id: vxFirmwareUpdater

        onUpdateVersionChanged: {
            const versions = vxFirmwareUpdater.updateVersion
            // The read-only map of the built-in file has no device texts.
            if (versions.bootVerStr !== undefined && versions.bootVerStr !== "") {
                bootRow.value = versions.bootVerStr
                mainRow.value = versions.mainVerStr
                diceRow.value = versions.diceVerStr
            }
            firmwareUpdateView.forceActiveFocus()
        }
        onUpdateStatusMessageChanged: {
            const message = vxFirmwareUpdater.updateStatusMessage
            progressBar.indeterminate = message === "Starting..." || message === "Rebooting..."
            if (message === "Completed.")
                firmwareUpdateView.modifierPressed = false
            firmwareUpdateView.errorStatus = message !== "" && message !== firmwareUpdateView.alreadyUpdated
                                             && message !== "Completed."
            firmwareUpdateView.setFocus()
        }
        onUpdateAvailableChanged: {
            if (!firmwareUpdateView.openedFlag)
                return
            firmwareUpdateView.stateName = firmwareUpdateView.modifierPressed || vxFirmwareUpdater.updateAvailable
                                           ? "updatable" : "isNotHaveToUpdate"
            firmwareUpdateView.setFocus()
        }
    }

    // Emitted on the main thread as a frame starts; the check runs after it.
    Connections {
        target: firmwareUpdateView.checkPending ? content.Window.window : null
        function onAfterAnimating() {
            Qt.callLater(firmwareUpdateView.startCheck)
        }
    }

    // The progress has no change signal: it is read while the update runs.
    Timer {
        interval: 500
        repeat: true
        running: vxFirmwareUpdater.updating
        onTriggered: progressBar.value = vxFirmwareUpdater.updateProgress
    }

    background: Rectangle {
        radius: 10
        color: Style.current.popupBackColor
    }

    contentItem: Rectangle {
        id: content

        color: "transparent"
        border.width: 1
        border.color: Style.current.popupBorderColor
        radius: 10
        state: firmwareUpdateView.stateName

        states: [
            State { name: "unknownUpdatable" },
            State {
                name: "isNotHaveToUpdate"
                PropertyChanges { target: okButton; visible: true }
            },
            State {
                name: "updatable"
                PropertyChanges { target: cancelButton; visible: true }
                PropertyChanges { target: startButton; visible: true }
                PropertyChanges { target: progressBar; visible: true }
            }
        ]

        GmText {
            x: 72
            y: 29
            state: "Regular21p"
            color: "#ffffff"
            text: "Firmware Version"
        }

        VersionRow {
            id: bootRow
            objectName: "bootRow"
            y: 70
            label: "Boot"
        }
        VersionRow {
            id: mainRow
            objectName: "mainRow"
            y: 101
            label: "Main"
        }
        VersionRow {
            id: diceRow
            objectName: "diceRow"
            y: 131
            label: "Sub"
        }

        GmText {
            id: statusText
            objectName: "statusText"
            x: 72
            y: 162
            state: "Regular21p"
            color: "#ffffff"
            text: firmwareUpdateView.modifierPressed
                  && vxFirmwareUpdater.updateStatusMessage === firmwareUpdateView.alreadyUpdated
                  ? "" : vxFirmwareUpdater.updateStatusMessage
        }

        ProgressBar {
            id: progressBar
            objectName: "progressBar"

            x: 71
            y: 205
            width: 442
            height: 15
            padding: 0
            from: 0
            to: 1
            visible: false

            background: Rectangle {
                radius: height / 2
                color: "black"
            }

            contentItem: Item {
                Rectangle {
                    x: 2
                    y: 2
                    width: progressBar.visualPosition * (progressBar.width - 4)
                    height: parent.height - 4
                    radius: height / 2
                    color: "#7ac943"
                    visible: !progressBar.indeterminate
                }

                Item {
                    id: slideArea

                    x: 2
                    y: 2
                    width: parent.width - 4
                    height: parent.height - 4
                    clip: true
                    visible: progressBar.indeterminate

                    Rectangle {
                        id: slidingBlock
                        objectName: "slidingBlock"

                        width: slideArea.width * 0.3
                        height: slideArea.height
                        radius: height / 2
                        color: "#7ac943"

                        NumberAnimation on x {
                            from: -slidingBlock.width - 1
                            to: progressBar.width + 1
                            duration: 3000
                            loops: Animation.Infinite
                            running: slideArea.visible
                        }
                    }
                }

                Timer {
                    interval: 500
                    running: vxFirmwareUpdater.updating
                    onTriggered: progressBar.value = vxFirmwareUpdater.updateProgress
                }
            }
        }

        component ViewButton: GmPushButton {
            y: 248
            width: 109
            height: 45
            mRadius: 10
            focusPolicy: Qt.StrongFocus
            visible: false
        }

        ViewButton {
            id: startButton
            objectName: "startButton"
            x: content.width / 2 + 25
            disableTextColor: "#e6e6e6"
            enabled: !vxFirmwareUpdater.updating
                     && (firmwareUpdateView.modifierPressed || vxFirmwareUpdater.updateAvailable)
            text: "START"
            onClicked: vxFirmwareUpdater.update()
        }

        ViewButton {
            id: cancelButton
            objectName: "cancelButton"
            x: content.width / 2 - 25 - width
            disableTextColor: "#e6e6e6"
            enabled: !vxFirmwareUpdater.updating
            text: "CANCEL"
            onClicked: firmwareUpdateView.close()
        }

        ViewButton {
            id: okButton
            objectName: "okButton"
            x: (content.width - width) / 2
            text: "OK"
            onClicked: firmwareUpdateView.close()
        }
    }
}
