import QtQuick
import "qrc:/view/common"
import "qrc:/QuickToolkit/timeout.js" as Timeout

// What happens when the user closes the main window: nothing while the
// application is busy with something that must finish; the save question
// while any page has unstored changes; the unmute question while output to
// the computer is muted; and the output unmuted on the mixer before the
// window goes. The questions are laid out in the shell's design space, so
// this item belongs inside the shell's scaled content.
Item {
    id: closeSequence

    // The main window (main.qml).
    property var shell: null
    readonly property bool questionOpen: saveQuestion.visible || unmuteQuestion.visible || unmutedNotice.visible

    width: 960
    height: 540

    // The window's close request (its onClosing event).
    function request(close) {
        if (shell.closed) {
            close.accepted = true
            return
        }
        if (!shell.checkSetting && !canCloseNow()) {
            close.accepted = false
            return
        }
        shell.terminating = true
        shell.guideButton.checked = false
        if (shell.anyPageDirty()) {
            close.accepted = false
            saveQuestion.open()
            return
        }
        if (asksToUnmute()) {
            close.accepted = false
            unmuteQuestion.open()
            return
        }
        // The unmute has to reach the mixer before the window goes: the
        // shell's timer closes it on its next tick.
        if (shell.isPcOutputMuted()) {
            close.accepted = false
            shell.switchMutesOff()
        }
        shell.closeMeterWindow()
        shell.undoPendingEdits()
        shell.streamOutputMixerView.monitorOff()
        shell.gameFxView.closeConfirmation()
        shell.headPhoneMonitorView.closeConfirmation()
        shell.closed = true
    }

    // A page's open settings sub-screen is closed, and the close refused.
    function canCloseNow() {
        if (shell.busy || shell.splashView.visible || shell.firmwareUpdateView.visible
                || shell.anyConfirmationOpen() || questionOpen)
            return false
        return !shell.closeOpenSubScreen()
    }

    function asksToUnmute() {
        return shell.isPcOutputMuted() && !shell.shellSettings.store.notNextPcMute
    }

    function stay() {
        shell.terminating = false
        shell.checkSetting = false
    }

    function closeAfterMeterWindow() {
        shell.closeMeterWindow()
        // The meter window is let go before the mutes change and the
        // shell's timer closes the main window.
        return Timeout.wait(200).then(() => {
            shell.switchMutesOff()
            unmuteQuestion.close()
            shell.closed = true
        })
    }

    function showUnmutedNotice() {
        if (!unmutedNotice.visible)
            unmutedNotice.open()
    }

    function closeQuestions() {
        saveQuestion.close()
        unmuteQuestion.close()
    }

    // The Stream Deck plug-in reports no Stream Deck device.
    function streamDeckHasNoDevice() {
        if (!shell.isPcOutputMuted())
            return
        shell.switchMutesOff()
        showUnmutedNotice()
    }

    SaveMessagePopup {
        id: saveQuestion
        objectName: "saveQuestion"

        specified: 3
        buttons: 2

        // SAVE
        onClickedCbuttonChanged: {
            shell.undoPendingEdits()
            shell.storeToDevice()
            shell.shellSettings.save()
            if (closeSequence.asksToUnmute()) {
                unmuteQuestion.open()
                return
            }
            shell.switchMutesOff()
            shell.closed = true
        }
        // DON'T SAVE
        onClickedLbuttonChanged: {
            shell.undoPendingEdits()
            shell.shellSettings.save()
            if (closeSequence.asksToUnmute())
                unmuteQuestion.open()
            else
                closeSequence.closeAfterMeterWindow()
        }
        onClickedRbuttonChanged: closeSequence.stay()
    }

    SaveMessagePopup {
        id: unmuteQuestion
        objectName: "unmuteQuestion"

        specified: 2
        buttons: 1
        upperText: qsTr("15300019")
        cButtonText: "CANCEL"
        rButtonText: "OK"
        notNext: shell !== null && shell.shellSettings !== null && shell.shellSettings.store.notNextPcMute

        onClickedRbuttonChanged: {
            const notNext = getCheckBox().checked
            closeSequence.closeAfterMeterWindow().then(() => shell.shellSettings.store.notNextPcMute = notNext)
        }
        onClickedCbuttonChanged: {
            shell.shellSettings.store.notNextPcMute = getCheckBox().checked
            closeSequence.stay()
        }
    }

    SaveMessagePopup {
        id: unmutedNotice
        objectName: "unmutedNotice"

        specified: 3
        buttons: 0
        upperText: qsTr("15300020")
        rButtonText: "OK"
    }
}
