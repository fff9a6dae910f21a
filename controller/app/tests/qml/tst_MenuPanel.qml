import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/view"
import "qrc:/view/common/style"

// The side menu on the display over a simulated QK20: where its tabs stand,
// their changed dots as the mixer's dirty flags come and go with the buttons
// locked and not, and the questions of a page change (the stream monitor
// on page 5, the preset list's edit mode on pages 3 and 4), judged by what
// the mixer received.
Item {
    id: root
    width: 960
    height: 540

    readonly property int monitorId: VXParamID.PARAM_STREAMING_MONITOR
    readonly property var dirtyIds: [VXParamID.PARAM_DIRTY_FLAG_MIC, VXParamID.PARAM_DIRTY_FLAG_MIC_FX,
        VXParamID.PARAM_DIRTY_FLAG_GAME_FX, VXParamID.PARAM_DIRTY_FLAG_MONITOR,
        VXParamID.PARAM_DIRTY_FLAG_STREAMING]

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    ParameterModelBridge { id: bridge }

    // Reads the mixer's values as the bridge holds them, which the menu's
    // own accessors read too.
    VXParameterAccessor {
        id: probe
        channelNo: 0
    }

    Component {
        id: menuComponent
        MenuPanel {}
    }

    SignalSpy {
        id: exitSpy
        signalName: "presetListEditModeExit"
    }

    TestCase {
        name: "MenuPanel"
        when: windowShown

        property var menu

        function initTestCase() {
            verify(QKTestRig.plug("QK20"))
            verify(QKTestRig.waitUntilReady())
        }

        function cleanupTestCase() {
            QKTestRig.unplug()
        }

        function init() {
            for (const id of dirtyIds.concat([monitorId])) {
                setOnMixer(id, 0)
                waitUntilSeen(id, 0)
            }
            menu = createTemporaryObject(menuComponent, root)
            exitSpy.target = menu
            exitSpy.clear()
        }

        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) !== value)
                verify(QKTestRig.turnKnob(id, 0, value))
        }

        function tab(i) {
            const found = findChild(menu, "tab" + i)
            verify(found, "tab " + i)
            return found
        }

        function dot(i) {
            return findChild(tab(i), "dirtyDot")
        }

        function popup(name) {
            const found = findChild(menu, name)
            verify(found, name)
            return found
        }

        function monitorWrites(from) {
            return QKTestRig.received()
                .filter(r => r.kind === QKTestRig.SetParameter && r.id === monitorId)
                .slice(from)
                .map(r => r.value)
        }

        function waitUntilSeen(id, value) {
            probe.paramID = id
            tryVerify(() => probe.isActive() && probe.value() === value, 5000, "value " + probe.value())
        }

        function test_layout() {
            compare([menu.x, menu.y], [1, 69])
            const ys = [0, 57, 106, 155, 204, 253, 321]
            for (let i = 0; i < 7; ++i) {
                menu.activeButtonIndex = i
                for (let j = 0; j < 7; ++j) {
                    const t = tab(j)
                    compare([t.x, t.y, t.width, t.height], [0, ys[j], i === j ? 72 : 48, 46],
                            "tab " + j + " with page " + i)
                    compare(findChild(t, "icon").color, i === j ? Style.current.venderColor : Qt.color("#999999"))
                }
            }
        }

        function test_clickingATabChangesThePage() {
            mouseClick(tab(2))
            compare(menu.activeButtonIndex, 2)
            mouseClick(tab(6))
            compare(menu.activeButtonIndex, 6)
        }

        function test_dots() {
            setOnMixer(dirtyIds[0], 1)
            tryVerify(() => dot(1).visible, 5000, "microphone dot")
            compare([2, 3, 4, 5].map(i => dot(i).visible), [false, false, false, false])
            compare(dot(1).color, Qt.color("#7ac943"))
            compare([dot(1).width, dot(1).height], [11, 11])
            menu.lockSaveTo = true
            setOnMixer(dirtyIds[2], 1)
            waitUntilSeen(dirtyIds[2], 1)
            verify(!dot(3).visible, "set while locked: no dot")
            setOnMixer(dirtyIds[0], 0)
            tryVerify(() => !dot(1).visible, 5000, "cleared while locked: hidden")
            menu.lockSaveTo = false
            verify(dot(3).visible, "shown once unlocked")
            verify(!findChild(tab(0), "dirtyDot").visible && !findChild(tab(6), "dirtyDot").visible)
        }

        function test_pageChange_data() {
            return [
                { tag: "5 to 5", from: 5, to: 5, monitor: 1, editing: false, popup: "", page: 5 },
                { tag: "from 5, monitor off", from: 5, to: 0, monitor: 0, editing: false, popup: "", page: 0 },
                { tag: "from 5, monitor on, OK", from: 5, to: 2, monitor: 1, editing: false,
                  popup: "monitorPopup", answer: 2, page: 2, monitorWrites: [0],
                  text: "If you proceed, the Monitor will be turned OFF.\nDo you still want to continue?" },
                { tag: "from 5, monitor on, CANCEL", from: 5, to: 2, monitor: 1, editing: false,
                  popup: "monitorPopup", answer: 1, page: 5, monitorWrites: [] },
                { tag: "from 3 in edit mode, OK", from: 3, to: 0, monitor: 0, editing: true,
                  popup: "editModePopup", answer: 2, page: 0, exits: 1,
                  text: "Quits Preset List Edit mode.\nDo you still want to proceed?" },
                { tag: "from 4 in edit mode, CANCEL", from: 4, to: 1, monitor: 0, editing: true,
                  popup: "editModePopup", answer: 1, page: 4, exits: 0 },
                { tag: "from 4 in edit mode, Escape", from: 4, to: 1, monitor: 0, editing: true,
                  popup: "editModePopup", answer: -1, page: 4, exits: 0 },
                { tag: "from 3, no edit mode", from: 3, to: 6, monitor: 0, editing: false, popup: "", page: 6 },
                { tag: "from 2 in edit mode", from: 2, to: 6, monitor: 0, editing: true, popup: "", page: 6 }
            ]
        }

        function test_pageChange(data) {
            setOnMixer(monitorId, data.monitor)
            waitUntilSeen(monitorId, data.monitor)
            menu.activeButtonIndex = data.from
            menu.presetListEditing = data.editing
            const from = monitorWrites(0).length
            const closeFlag = menu.modeExitClose
            menu.selectActiveButtonIndex(data.to)
            if (data.popup === "") {
                wait(100)
                verify(!menu.confirmationOpened, "no question")
                compare(menu.activeButtonIndex, data.page)
                return
            }
            const question = popup(data.popup)
            tryVerify(() => question.opened, 5000)
            verify(menu.confirmationOpened)
            compare([question.x + menu.x, question.y + menu.y], [183, 103], "where every question stands")
            compare(menu.activeButtonIndex, data.from, "not before the answer")
            if (data.text !== undefined)
                compare(question.upperText, data.text)
            compare([question.cButtonText, question.rButtonText], ["CANCEL", "OK"])
            verify(!question.getCheckBox().visible)
            tryVerify(() => question.buttonAt(1).activeFocus, 5000, "CANCEL focused")
            if (data.answer < 0)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(question.buttonAt(data.answer))
            tryVerify(() => !question.visible, 5000)
            verify(!menu.confirmationOpened)
            compare(menu.activeButtonIndex, data.page)
            if (data.monitorWrites !== undefined) {
                if (data.monitorWrites.length > 0) {
                    tryVerify(() => monitorWrites(from).length > 0, 5000)
                    tryVerify(() => QKTestRig.parameter(monitorId, 0) === 0, 5000, "monitor off at the mixer")
                } else {
                    wait(300)
                    compare(QKTestRig.parameter(monitorId, 0), 1, "monitor stays on")
                }
                compare(monitorWrites(from), data.monitorWrites)
            }
            if (data.exits !== undefined) {
                compare(exitSpy.count, data.exits)
                compare(menu.modeExitClose, !closeFlag, "modeExitClose inverted once")
            }
        }

        function test_closeConfirmation() {
            menu.activeButtonIndex = 3
            menu.presetListEditing = true
            menu.selectActiveButtonIndex(0)
            tryVerify(() => menu.confirmationOpened, 5000)
            menu.closeConfirmation()
            tryVerify(() => !menu.confirmationOpened, 5000)
            compare(menu.activeButtonIndex, 3)
        }

        function test_screenshot() {
            setOnMixer(dirtyIds[1], 1)
            setOnMixer(monitorId, 1)
            waitUntilSeen(monitorId, 1)
            tryVerify(() => dot(2).visible, 5000)
            menu.activeButtonIndex = 5
            menu.selectActiveButtonIndex(0)
            const question = popup("monitorPopup")
            tryVerify(() => question.opened, 5000)
            wait(100)
            verify(QKTestRig.saveScreenshot(menu, "question_page_change") !== "")
            question.close()
            tryVerify(() => !question.visible, 5000)
            menu.activeButtonIndex = 1
            wait(50)
            verify(QKTestRig.saveScreenshot(menu, "menu_panel") !== "")
        }
    }
}
