import QtQuick
import QtTest
import vxframework 1.0
import qktest 1.0

// Closing the main window over a simulated QK10: refused while the
// application is busy, the save question while a page has unstored
// changes, the unmute question while output to the computer is muted, and
// the mute lifted on the mixer before the window goes; the notice when the
// Stream Deck reports no device while muted.
Item {
    id: root

    property var shell: null
    // The mixer's two to-PC mutes as the window went.
    property var mutesAtClose: null

    readonly property var dirtyIds: [VXParamID.PARAM_DIRTY_FLAG_MIC, VXParamID.PARAM_DIRTY_FLAG_MIC_FX,
        VXParamID.PARAM_DIRTY_FLAG_GAME_FX, VXParamID.PARAM_DIRTY_FLAG_MONITOR,
        VXParamID.PARAM_DIRTY_FLAG_STREAMING]
    readonly property var muteIds: [VXParamID.PARAM_TO_PC_MUTE_VOICE, VXParamID.PARAM_TO_PC_MUTE_STREAMING]

    Component {
        id: shellComponent
        ShellStandIn {}
    }

    TestCase {
        name: "CloseSequence"
        when: windowShown

        function initTestCase() {
            verify(QKTestRig.plug("QK10"))
            verify(QKTestRig.waitUntilReady())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
        }

        function init() {
            setMixer(dirtyIds, [])
            setMixer(muteIds, [])
            root.mutesAtClose = null
            root.shell = shellComponent.createObject(null, { visible: true })
            verify(root.shell !== null)
            root.shell.shellSettings.store.notNextPcMute = false
            root.shell.closing.connect(close => {
                if (close.accepted)
                    root.mutesAtClose = muteIds.map(id => QKTestRig.parameter(id, 0))
            })
            tryVerify(() => !root.shell.streamDeck.isPcMute() && !root.shell.anyPageDirty(), 5000)
        }

        function cleanup() {
            root.shell.destroy()
            root.shell = null
            wait(0)
        }

        // Sets the mixer's flags at the listed indexes of ids and clears the
        // others.
        function setMixer(ids, set) {
            ids.forEach((id, i) => {
                const value = set.includes(i) ? 1 : 0
                if (QKTestRig.parameter(id, 0) !== value)
                    verify(QKTestRig.turnKnob(id, 0, value))
            })
        }

        function saveRequests() {
            return QKTestRig.received().filter(r => r.kind === QKTestRig.SaveConfig).map(r => r.number)
        }

        function question(name) {
            const popup = findChild(root.shell.closeSequence, name)
            verify(popup, name)
            return popup
        }

        function openedQuestion(name) {
            const popup = question(name)
            tryVerify(() => popup.opened, 5000, name + " open")
            return popup
        }

        function answer(popup, index) {
            mouseClick(popup.buttonAt(index))
            tryVerify(() => !popup.visible, 5000)
        }

        function expectWindowClosed() {
            tryVerify(() => !root.shell.visible, 5000, "window closed")
            verify(root.shell.closed)
        }

        // The close was refused and nothing of the sequence started.
        function expectStays() {
            verify(root.shell.visible)
            verify(!root.shell.closed)
            verify(!root.shell.terminating)
            verify(!root.shell.closeSequence.questionOpen)
        }

        function dirty() {
            setMixer(dirtyIds, [0, 2])
            tryVerify(() => root.shell.homeView.category() === 5, 5000)
        }

        function muted() {
            setMixer(muteIds, [0])
            tryVerify(() => root.shell.isPcOutputMuted(), 5000)
        }

        function test_refused_data() {
            return [
                { tag: "busy", make: s => s.busy = true },
                { tag: "splash showing", make: s => s.splashView.visible = true },
                { tag: "firmware update view open", make: s => s.firmwareUpdateView.visible = true },
                { tag: "a confirmation open", make: s => s.homeView.save() }
            ]
        }

        function test_refused(data) {
            dirty()
            data.make(root.shell)
            root.shell.close()
            wait(200)
            expectStays()
            compare(root.shell.calls, [])
        }

        function test_unsavedChanges_data() {
            return [
                { tag: "SAVE stores the pages' areas and closes", button: 1, saves: [5], closes: true,
                  calls: ["undoPendingEdits", "switchMutesOff"] },
                { tag: "DON'T SAVE closes without storing", button: 0, saves: [], closes: true,
                  calls: ["undoPendingEdits", "closeMeterWindow", "switchMutesOff"] },
                { tag: "CANCEL stays", button: 2, saves: [], closes: false, calls: [] }
            ]
        }

        function test_unsavedChanges(data) {
            dirty()
            const before = saveRequests().length
            root.shell.close()
            // Never at once: the question comes first.
            verify(root.shell.visible)
            verify(!root.shell.closed)
            verify(root.shell.terminating)
            const popup = openedQuestion("saveQuestion")
            compare(popup.specified, 3)
            compare([popup.lButtonText, popup.cButtonText, popup.rButtonText], ["DON'T SAVE", "SAVE", "CANCEL"])
            answer(popup, data.button)
            if (data.closes) {
                expectWindowClosed()
            } else {
                wait(300)
                expectStays()
            }
            tryVerify(() => saveRequests().length - before === data.saves.length, 5000)
            compare(saveRequests().slice(before), data.saves)
            compare(root.shell.calls, data.calls)
        }

        function test_closesAgainAfterCancel() {
            dirty()
            root.shell.close()
            answer(openedQuestion("saveQuestion"), 2)
            root.shell.close()
            answer(openedQuestion("saveQuestion"), 0)
            expectWindowClosed()
        }

        function test_mutedOutput_data() {
            return [
                { tag: "OK unmutes, then closes", button: 2, box: false, closes: true },
                { tag: "OK with the box ticked", button: 2, box: true, closes: true },
                { tag: "CANCEL stays muted", button: 1, box: false, closes: false },
                { tag: "CANCEL with the box ticked", button: 1, box: true, closes: false }
            ]
        }

        function test_mutedOutput(data) {
            muted()
            root.shell.close()
            verify(root.shell.visible)
            const popup = openedQuestion("unmuteQuestion")
            compare(popup.specified, 2)
            compare(popup.upperText, qsTranslate("CloseSequence", "15300019"))
            compare([popup.cButtonText, popup.rButtonText], ["CANCEL", "OK"])
            const box = popup.getCheckBox()
            verify(box.visible)
            verify(!box.checked)
            if (data.box)
                mouseClick(box)
            compare(box.checked, data.box)
            answer(popup, data.button)
            if (data.closes) {
                expectWindowClosed()
                compare(root.mutesAtClose, [0, 0])
                compare(root.shell.calls, ["closeMeterWindow", "switchMutesOff"])
            } else {
                wait(300)
                expectStays()
                compare(QKTestRig.parameter(muteIds[0], 0), 1)
            }
            tryCompare(root.shell.shellSettings.store, "notNextPcMute", data.box, 5000)
        }

        // The unmute goes out first; the window closes on a later tick.
        function test_mutedWithTheQuestionSuppressed() {
            root.shell.shellSettings.store.notNextPcMute = true
            muted()
            root.shell.close()
            verify(root.shell.visible)
            verify(root.shell.closed)
            verify(!root.shell.closeSequence.questionOpen)
            expectWindowClosed()
            compare(root.mutesAtClose, [0, 0])
            compare(root.shell.calls, ["switchMutesOff", "closeMeterWindow", "undoPendingEdits"])
        }

        function test_closesAtOnceWithNothingToAsk() {
            root.shell.close()
            verify(!root.shell.visible)
            verify(root.shell.closed)
            compare(root.shell.calls, ["closeMeterWindow", "undoPendingEdits"])
        }

        function test_savedThenAskedToUnmute() {
            dirty()
            muted()
            const before = saveRequests().length
            root.shell.close()
            answer(openedQuestion("saveQuestion"), 1)
            tryVerify(() => saveRequests().length > before, 5000)
            const popup = openedQuestion("unmuteQuestion")
            verify(root.shell.visible)
            answer(popup, 2)
            expectWindowClosed()
            compare(root.mutesAtClose, [0, 0])
        }

        function test_streamDeckWithoutDevice_data() {
            return [
                { tag: "muted: unmuted and told", mutes: [1], notice: true },
                { tag: "not muted: nothing", mutes: [], notice: false }
            ]
        }

        function test_streamDeckWithoutDevice(data) {
            setMixer(muteIds, data.mutes)
            tryCompare(root.shell.streamDeck, "pcMuteStreamVal", data.mutes.length, 5000)
            root.shell.closeSequence.streamDeckHasNoDevice()
            const notice = question("unmutedNotice")
            if (!data.notice) {
                wait(200)
                verify(!notice.visible)
                compare(root.shell.calls, [])
                return
            }
            tryVerify(() => notice.opened, 5000)
            compare(notice.upperText, qsTranslate("CloseSequence", "15300020"))
            tryVerify(() => QKTestRig.parameter(muteIds[1], 0) === 0, 5000)
            // Told again while it shows: still the one notice.
            root.shell.closeSequence.showUnmutedNotice()
            verify(notice.opened)
            answer(notice, 2)
            expectStays()
        }

        function test_screenshots() {
            dirty()
            root.shell.close()
            const saveQuestion = openedQuestion("saveQuestion")
            waitForRendering(saveQuestion.contentItem)
            verify(QKTestRig.saveScreenshot(root.shell, "close_save_question") !== "")
            answer(saveQuestion, 2)
            setMixer(dirtyIds, [])
            tryVerify(() => !root.shell.anyPageDirty(), 5000)
            muted()
            root.shell.close()
            const unmuteQuestion = openedQuestion("unmuteQuestion")
            waitForRendering(unmuteQuestion.contentItem)
            verify(QKTestRig.saveScreenshot(root.shell, "close_unmute_question") !== "")
            answer(unmuteQuestion, 1)
        }
    }
}
