import QtQuick
import QtTest
import qktest 1.0
import vxframework 1.0

// Closing the real shell (qrc:/main.qml) over a simulated QK10, as a user
// closes its window: not during the splash, the store request and the close
// after SAVE, and the mute lifted on the mixer before the window goes.
Item {
    id: root

    width: 100
    height: 100

    ShellTestCase {
        id: testCase
        name: "ShellClose"

        readonly property var muteIds: [VXParamID.PARAM_TO_PC_MUTE_VOICE, VXParamID.PARAM_TO_PC_MUTE_STREAMING]
        property var mutesAtClose: null

        function connectQK10() {
            connect("QK10")
            mutesAtClose = null
            shell.shellSettings.store.notNextPcMute = false
            for (const id of [VXParamID.PARAM_DIRTY_FLAG_MIC, VXParamID.PARAM_DIRTY_FLAG_MONITOR, ...muteIds]) {
                if (QKTestRig.parameter(id, 0) !== 0)
                    verify(QKTestRig.turnKnob(id, 0, 0))
            }
            tryVerify(() => !shell.anyPageDirty() && !shell.isPcOutputMuted(), 5000)
            shell.closing.connect(close => {
                if (close.accepted)
                    mutesAtClose = muteIds.map(id => QKTestRig.parameter(id, 0))
            })
        }

        function question(name) {
            const popup = findChild(shell.closeSequence, name)
            verify(popup, name)
            tryVerify(() => popup.opened, 5000, name + " open")
            return popup
        }

        function test_notDuringTheSplash() {
            // The splash stays for as long as the test needs it.
            shell.splashView.timerOn.stop()
            verify(shell.splashView.visible)
            shell.close()
            wait(100)
            verify(shell.visible)
            verify(!shell.terminating)
            verify(!shell.closeSequence.questionOpen)
        }

        function test_saveStoresThenCloses() {
            connectQK10()
            verify(QKTestRig.turnKnob(VXParamID.PARAM_DIRTY_FLAG_MIC, 0, 1))
            verify(QKTestRig.turnKnob(VXParamID.PARAM_DIRTY_FLAG_MONITOR, 0, 1))
            tryVerify(() => shell.homeView.category() === 9, 5000)
            const saves = () => QKTestRig.received().filter(r => r.kind === QKTestRig.SaveConfig).map(r => r.number)
            const before = saves().length
            shell.close()
            verify(shell.visible)
            const popup = question("saveQuestion")
            waitForRendering(popup.contentItem)
            verify(QKTestRig.saveScreenshot(shell, "shell_close_save_question") !== "")
            verify(shell.visible)
            mouseClick(popup.buttonAt(1))
            tryVerify(() => saves().length > before, 5000)
            compare(saves().slice(before), [9])
            tryVerify(() => !shell.visible, 5000, "closed")
            compare(mutesAtClose, [0, 0])
        }

        function test_unmutedBeforeTheWindowGoes() {
            connectQK10()
            verify(QKTestRig.turnKnob(muteIds[1], 0, 1))
            tryVerify(() => shell.isPcOutputMuted(), 5000)
            shell.close()
            const popup = question("unmuteQuestion")
            mouseClick(popup.getCheckBox())
            waitForRendering(popup.contentItem)
            verify(QKTestRig.saveScreenshot(shell, "shell_close_unmute_question") !== "")
            mouseClick(popup.buttonAt(2))
            tryVerify(() => !shell.visible, 5000, "closed")
            compare(mutesAtClose, [0, 0])
            tryVerify(() => shell.shellSettings.store.notNextPcMute, 5000)
            shell.shellSettings.store.notNextPcMute = false
        }
    }
}
