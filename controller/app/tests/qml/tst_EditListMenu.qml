import QtQuick
import QtTest
import qktest 1.0
import "qrc:/view/detail"
import "qrc:/view/common/style"

// The EDIT LIST bar on the display: its shape, the mode chosen through its
// popup, the title and the OK/EXIT pair of each mode, the pull-down arrow,
// what OK and EXIT report, and its tool tip.
Item {
    id: page
    width: 960
    height: 540

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }

    Component {
        id: menuComponent
        EditListMenu {}
    }

    TestCase {
        name: "EditListMenu"
        when: windowShown

        function cleanup() {
            mouseMove(page, 10, 10)
        }

        function created(properties) {
            return createTemporaryObject(menuComponent, page, properties || {})
        }

        function part(menu, name) {
            return findChild(menu, name)
        }

        function popupOf(menu) {
            return part(menu, "editModePopup")
        }

        function pair(menu) {
            return part(menu, "okCancel")
        }

        function chooseThroughThePopup(menu, mode) {
            mouseClick(menu, 60, 22)
            const popup = popupOf(menu)
            tryVerify(() => popup.opened, 5000, "the popup opens on a click")
            mouseClick(findChild(popup.contentItem, "item" + mode))
            tryVerify(() => !popup.visible, 5000)
        }

        function test_theBarAtRest() {
            const menu = created()
            compare([menu.x, menu.y, menu.width, menu.height, menu.radius], [603, 278, 226, 44, 10])
            compare(menu.color, Style.current.editMenuOfColor)
            compare(menu.selectIndex, -1)
            compare(part(menu, "title").text, "EDIT LIST")
            compare([part(menu, "title").x, part(menu, "title").y], [19, 0])
            compare(part(menu, "title").state, "Regular14p")
            verify(!menu.okCancelVisible)
            const arrow = part(menu, "arrow")
            verify(arrow.visible)
            compare([arrow.x, arrow.y, arrow.width, arrow.height], [202, 20, 12, 7])
            compare(arrow.status, Image.Ready, "the artwork is there")
            // Only the lower corners are round: the upper corner pixel is the bar's.
            const shot = grabImage(menu)
            verify(Qt.colorEqual(shot.pixel(0, 0), menu.color), "upper left corner square")
            verify(!Qt.colorEqual(shot.pixel(0, 43), menu.color), "lower left corner round")
            QKTestRig.saveScreenshot(page, "edit_list_menu_none")
        }

        function test_aModeChosenThroughThePopup_data() {
            return [
                { tag: "Copy", mode: 0, pair: true, ok: true },
                { tag: "Import", mode: 1, pair: false, ok: true },
                { tag: "Export", mode: 2, pair: true, ok: true },
                { tag: "Sort", mode: 3, pair: true, ok: false },
                { tag: "Delete", mode: 4, pair: true, ok: true },
            ]
        }

        function test_aModeChosenThroughThePopup(data) {
            const menu = created({ okCancelEnable: true })
            chooseThroughThePopup(menu, data.mode)
            compare(menu.selectIndex, data.mode)
            compare(part(menu, "title").text, data.tag)
            compare(menu.okCancelVisible, data.pair)
            compare(part(menu, "arrow").visible, !data.pair)
            const okCancel = pair(menu)
            compare([okCancel.x, okCancel.y], [94, 2])
            verify(okCancel.smallType)
            const exit = findChild(okCancel, "cancel")
            compare(exit.visible, data.pair)
            compare(exit.contentItem.text, "EXIT")
            compare(exit.height, 40)
            compare(findChild(okCancel, "ok").visible, data.pair && data.ok)
            QKTestRig.saveScreenshot(page, "edit_list_menu_" + data.tag.toLowerCase())

            // While a mode is chosen the bar opens nothing.
            mouseClick(menu, 30, 22)
            verify(!popupOf(menu).visible)

            menu.closeEditList()
            compare(menu.selectIndex, -1)
            compare(part(menu, "title").text, "EDIT LIST")
            verify(!menu.okCancelVisible)
            verify(part(menu, "arrow").visible)
        }

        function test_thePopupUnderTheBarAndCloseEditList() {
            const menu = created()
            mouseClick(menu, 60, 22)
            const popup = popupOf(menu)
            tryVerify(() => popup.opened, 5000)
            compare([popup.x, popup.y, popup.width, popup.height], [0, 46, 227, 205])
            QKTestRig.saveScreenshot(page, "edit_list_menu_popup")
            menu.closeEditList()
            tryVerify(() => !popup.visible, 5000)
            compare(menu.selectIndex, -1)
        }

        function test_okAndExitFlipTheirFlagsOnlyWhileEnabled() {
            const menu = created({ okCancelEnable: false })
            menu.selectIndex = 0
            const ok = findChild(pair(menu), "ok")
            const exit = findChild(pair(menu), "cancel")
            mouseClick(ok)
            mouseClick(exit)
            compare([menu.ok, menu.cancel], [false, false], "disabled")
            menu.okCancelEnable = true
            mouseClick(ok)
            compare([menu.ok, menu.cancel], [true, false])
            mouseClick(exit)
            compare([menu.ok, menu.cancel], [true, true])
            mouseClick(ok)
            compare(menu.ok, false, "each click flips")
        }

        function test_theToolTip_data() {
            const longTip = "Enables you to edit the USER PRESETS list. You can choose an operation such as "
                         + "loading a shared effect or exporting the stored effect."
            return [
                { tag: "a short tip, centred over the bar", text: "Edit", on: true, mode: -1, shown: true },
                { tag: "a long tip, 270 wide from the bar's left edge", text: longTip, on: true, mode: -1,
                  shown: true },
                { tag: "tool tips off", text: longTip, on: false, mode: -1, shown: false },
                { tag: "a mode chosen", text: longTip, on: true, mode: 1, shown: false },
            ]
        }

        function test_theToolTip(data) {
            const menu = created({ toolTipText: data.text, toolTipOn: data.on })
            menu.selectIndex = data.mode
            const tip = findChild(part(menu, "tipArea"), "toolTip")
            mouseMove(menu, 40, 10)
            if (!data.shown) {
                wait(800)
                verify(!tip.visible)
                return
            }
            verify(!tip.visible, "not at once")
            tryVerify(() => tip.opened, 5000)
            compare(tip.text, data.text)
            const placed = tip.background.mapToItem(menu, 0, 0)
            if (data.text.length > 40) {
                compare(tip.width, 270)
                compare(placed.x, 0)
                QKTestRig.saveScreenshot(page, "edit_list_menu_tool_tip")
            } else {
                verify(tip.width < 100)
                compare(placed.x, (menu.width - tip.width) / 2)
            }
            mouseMove(page, 10, 10)
            tryVerify(() => !tip.visible, 5000)
        }
    }
}
