import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view"

// The page base on the display over a simulated QK10: the store button and
// the category it stores as the mixer's changed-since-stored flags come and
// go, the store question, RESET, the copy, delete and export notices and the
// rights notice, each with its question suppressed and not, judged by what
// the mixer received.
Item {
    id: root
    width: 960
    height: 540

    readonly property var dirtyIds: [VXParamID.PARAM_DIRTY_FLAG_MIC, VXParamID.PARAM_DIRTY_FLAG_MIC_FX,
        VXParamID.PARAM_DIRTY_FLAG_GAME_FX, VXParamID.PARAM_DIRTY_FLAG_MONITOR,
        VXParamID.PARAM_DIRTY_FLAG_STREAMING]
    readonly property int usbOut: VXParamID.PARAM_STREAMING_USB_OUT_ONF

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    ParameterModelBridge { id: bridge }

    Component {
        id: viewComponent
        ContentView {
            name: "HEADPHONE MONITOR SETTINGS"
            markParamID: VXParamID.PARAM_DIRTY_FLAG_MONITOR
        }
    }

    SignalSpy {
        id: busySpy
        signalName: "busySaveTo"
    }

    TestCase {
        name: "ContentView"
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
            busySpy.target = view
            busySpy.clear()
            setFlags([])
        }

        // Sets exactly the mixer's dirty flags of the listed areas (indexes
        // into dirtyIds) and waits until the page has seen each of them.
        function setFlags(areas) {
            for (let i = 0; i < dirtyIds.length; ++i) {
                const value = areas.includes(i) ? 1 : 0
                if (QKTestRig.parameter(dirtyIds[i], 0) !== value)
                    verify(QKTestRig.turnKnob(dirtyIds[i], 0, value))
            }
            tryVerify(() => view.category() === areas.reduce((bits, i) => bits | (1 << i), 0), 5000,
                      "category " + view.category())
        }

        function saveRequests(from) {
            return QKTestRig.received().filter(r => r.kind === QKTestRig.SaveConfig).slice(from).map(r => r.number)
        }

        function usbOutWrites(from) {
            return QKTestRig.received()
                .filter(r => r.kind === QKTestRig.SetParameter && r.id === usbOut)
                .slice(from)
                .map(r => r.value)
        }

        function child(name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }

        function openedPopup(name) {
            const popup = child(name)
            tryVerify(() => popup.opened, 5000, name + " open")
            return popup
        }

        function clickButton(popup, index) {
            mouseClick(popup.buttonAt(index))
            tryVerify(() => !popup.visible, 5000)
        }

        function test_storeCategory_data() {
            return [
                { tag: "microphone effects and monitor", areas: [1, 3], category: 10 },
                { tag: "all five", areas: [0, 1, 2, 3, 4], category: 31 },
                { tag: "microphone", areas: [0], category: 1 },
                { tag: "game effects", areas: [2], category: 4 },
                { tag: "streaming", areas: [4], category: 16 }
            ]
        }

        function test_storeCategory(data) {
            view.notNextChangeState(true)
            setFlags(data.areas)
            verify(view.updateButton(), "shown")
            verify(child("storeButton").visible)
            const from = saveRequests(0).length
            mouseClick(child("storeButton"))
            tryVerify(() => saveRequests(from).length > 0, 5000)
            compare(saveRequests(from), [data.category])
            compare(busySpy.count, 1)
            // The mixer stores and clears its flags; the button goes.
            tryVerify(() => !view.saveTo, 5000)
            verify(!child("storeButton").visible)
        }

        function test_noFlagHidesTheStoreButton() {
            setFlags([3])
            tryVerify(() => view.saveTo, 5000)
            setFlags([])
            tryVerify(() => !view.saveTo, 5000)
            compare(view.updateButton(), false)
            verify(!child("storeButton").visible)
        }

        function test_lockedButtons() {
            view.lockSaveTo = true
            const toggled = view.dirtyMicFlag
            setFlags([0])
            tryVerify(() => view.dirtyMicFlag !== toggled, 5000)
            compare(view.updateButton(), false, "setting a flag while locked does not show it")
            view.lockSaveTo = false
            verify(view.saveTo, "shown once unlocked")
            view.lockSaveTo = true
            setFlags([0, 4])
            verify(view.updateButton(), "stays while locked")
            setFlags([4])
            verify(view.saveTo, "one flag left")
            setFlags([])
            tryVerify(() => !view.saveTo, 5000, "clearing the last flag hides it while locked")
        }

        function test_dirtyToggles() {
            const names = ["dirtyMicFlag", "dirtyMicFxFlag", "dirtyGameFxFlag", "dirtyMonitorFlag",
                           "dirtyStreamMixerFlag"]
            for (let i = 0; i < names.length; ++i) {
                const before = names.map(n => view[n])
                setFlags([i])
                compare(names.map(n => view[n] !== before[names.indexOf(n)]),
                        names.map(n => n === names[i]), names[i] + " only")
                setFlags([])
            }
        }

        function test_storeQuestion_data() {
            return [
                { tag: "OK with the box ticked", answer: 2, tick: true, sent: [9], notNext: true },
                { tag: "OK", answer: 2, tick: false, sent: [9], notNext: false },
                { tag: "CANCEL", answer: 1, tick: true, sent: [], notNext: false }
            ]
        }

        function test_storeQuestion(data) {
            setFlags([0, 3])
            tryVerify(() => view.saveTo, 5000)
            const from = saveRequests(0).length
            view.save()
            const popup = openedPopup("storePopup")
            verify(view.confirmationOpened)
            compare(popup.upperText, "Changes will be stored in the unit.")
            compare([popup.specified, popup.buttons, popup.cButtonText, popup.rButtonText], [2, 1, "CANCEL", "OK"])
            tryVerify(() => popup.buttonAt(2).activeFocus, 5000, "OK focused")
            verify(popup.getCheckBox().visible)
            if (data.tick)
                mouseClick(popup.getCheckBox())
            clickButton(popup, data.answer)
            verify(!view.confirmationOpened)
            compare(view.notNext, data.notNext)
            if (data.sent.length > 0)
                tryVerify(() => saveRequests(from).length > 0, 5000)
            else
                wait(300)
            compare(saveRequests(from), data.sent)
            compare(busySpy.count, data.sent.length)
        }

        function test_reset_data() {
            return [
                { tag: "asked, OK", suppressed: false, answer: 2, pressed: true },
                { tag: "asked, CANCEL", suppressed: false, answer: 1, pressed: false },
                { tag: "suppressed", suppressed: true, pressed: true }
            ]
        }

        function test_reset(data) {
            const resetButton = child("resetButton")
            verify(!resetButton.visible, "no RESET without the mark")
            setFlags([3])
            tryVerify(() => resetButton.visible && child("changedMark").visible, 5000)
            const popup = child("resetPopup")
            popup.notNext = data.suppressed
            mouseClick(resetButton)
            if (!data.suppressed) {
                openedPopup("resetPopup")
                compare([popup.upperText, popup.lowerText], ["Do you want to discard changes?",
                                                             "You cannot undo this operation."])
                verify(popup.lowerVisible)
                compare(popup.specified, 3)
                verify(!popup.getCheckBox().visible, "a warning offers no box")
                tryVerify(() => popup.buttonAt(1).activeFocus, 5000, "CANCEL focused")
                clickButton(popup, data.answer)
            } else {
                verify(!popup.visible)
            }
            compare(view.pressed, data.pressed)
            compare(busySpy.count, data.pressed ? 1 : 0)
            setFlags([])
            tryVerify(() => !resetButton.visible, 5000, "RESET goes with the mark")
        }

        function test_notices_data() {
            return [
                { tag: "copy", open: "copyMessageOpen", popup: "copyPopup", setter: "notNextCopyChangeState",
                  stored: "notNextCopy", closed: "copyMessageClose",
                  text: "Select Preset(s) to copy, then press OK (multiple choices allowed)." },
                { tag: "delete", open: "deleteMessageOpen", popup: "deletePopup",
                  setter: "notNextDeleteChangeState", stored: "notNextDelete", closed: "deleteMessageClose",
                  text: "Select Preset(s) to delete, then press OK (multiple choices allowed)." },
                { tag: "export", open: "exportMessageOpen", popup: "exportPopup",
                  setter: "notNextExportChangeState", stored: "notNextExport", closed: "exportMessageClose",
                  text: "Select Preset(s) to export, then press OK (multiple choices allowed)." }
            ]
        }

        function test_notices(data) {
            verify(view[data.open](), "opens")
            const popup = openedPopup(data.popup)
            compare(popup.upperText, data.text)
            compare([popup.specified, popup.buttons, popup.rButtonText], [2, 0, "CLOSE"])
            verify(popup.getCheckBox().visible)
            verify(!popup.getCheckBox().checked)
            mouseClick(popup.getCheckBox())
            clickButton(popup, 2)
            compare(view[data.closed], true, "close flag inverted")
            compare(view[data.stored], true, "box stored")
            compare(view[data.open](), false, "suppressed")
            verify(!popup.visible)
            view[data.setter](false)
            verify(view[data.open](), "opens again")
            openedPopup(data.popup)
            verify(!popup.getCheckBox().checked, "the box follows the stored choice")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.visible, 5000)
            compare(view[data.closed], false, "each close one change")
            compare(view[data.stored], false)
        }

        function test_confirmationCloseClosesTheNotices() {
            verify(view.copyMessageOpen())
            openedPopup("copyPopup")
            verify(view.confirmationOpened)
            view.confirmationClose()
            tryVerify(() => !view.confirmationOpened, 5000)
            verify(view.exportMessageOpen())
            openedPopup("exportPopup")
            view.closeMessage()
            tryVerify(() => !view.confirmationOpened, 5000)
        }

        function test_rightsNotice_data() {
            return [
                { tag: "asked, OK", suppressed: false, answer: 2, written: [1] },
                { tag: "asked, CANCEL", suppressed: false, answer: 1, written: [] },
                { tag: "suppressed", suppressed: true, written: [1] }
            ]
        }

        function test_rightsNotice(data) {
            if (QKTestRig.parameter(usbOut, 0) !== 0) {
                verify(QKTestRig.turnKnob(usbOut, 0, 0))
                wait(200)
            }
            const from = usbOutWrites(0).length
            view.notNextCopyrightChangeState(data.suppressed)
            view.copyrightMessageOpen()
            const popup = child("copyrightPopup")
            if (!data.suppressed) {
                openedPopup("copyrightPopup")
                compare([popup.specified, popup.buttons, popup.cButtonText, popup.rButtonText],
                        [3, 1, "CANCEL", "OK"])
                verify(popup.longText.startsWith("・Do not use this product"))
                compare(popup.longTextY, 39)
                verify(!popup.getCheckBox().visible)
                tryVerify(() => popup.buttonAt(1).activeFocus, 5000, "CANCEL focused")
                clickButton(popup, data.answer)
            } else {
                verify(!popup.visible)
            }
            if (data.written.length > 0) {
                tryVerify(() => usbOutWrites(from).length > 0, 5000)
                tryVerify(() => QKTestRig.parameter(usbOut, 0) === 1, 5000, "on at the mixer")
            } else {
                wait(300)
            }
            compare(usbOutWrites(from), data.written)
            compare(view.notNextCopyright, data.suppressed)
        }

        function test_shiftAndControl() {
            view.forceActiveFocus()
            keyPress(Qt.Key_Shift)
            verify(view.shiftPress)
            keyRelease(Qt.Key_Shift)
            verify(!view.shiftPress)
            keyPress(Qt.Key_Control)
            verify(view.controlPress)
            keyRelease(Qt.Key_Control)
            verify(!view.controlPress)
        }

        function test_compareList_data() {
            return [
                { tag: "equal", a: [1, 2, 3], b: [1, 2, 3], differ: false },
                { tag: "both empty", a: [], b: [], differ: false },
                { tag: "shorter", a: [1, 2], b: [1, 2, 3], differ: true },
                { tag: "one element", a: ["a", "b"], b: ["a", "c"], differ: true }
            ]
        }

        function test_compareList(data) {
            compare(view.compareList(data.a, data.b), data.differ)
        }

        function test_screenshots_data() {
            return [
                { tag: "store question", name: "question_store", open: () => view.save(), popup: "storePopup" },
                { tag: "reset question", name: "question_reset", open: () => view.requestReset(),
                  popup: "resetPopup" },
                { tag: "copy notice", name: "question_copy_notice", open: () => view.copyMessageOpen(),
                  popup: "copyPopup" },
                { tag: "rights notice", name: "question_rights_notice", open: () => view.copyrightMessageOpen(),
                  popup: "copyrightPopup" }
            ]
        }

        function test_screenshots(data) {
            data.open()
            const popup = openedPopup(data.popup)
            wait(100)
            verify(QKTestRig.saveScreenshot(view, data.name) !== "")
            popup.close()
            tryVerify(() => !popup.visible, 5000)
        }
    }
}
