import QtQuick
import QtTest
import "qrc:/view/common"
import "qrc:/view/common/style"

// The drop-down list, the partly rounded rectangle, the edit menu of the
// preset lists and the alert box, worked with the mouse and keys on the
// display.
Item {
    id: page
    width: 960
    height: 540

    Rectangle { anchors.fill: parent; color: "#202020" }

    ListModel {
        id: threeNames
        ListElement { name: "Custom"; color: "red"; visible: true }
        ListElement { name: "Custom 1"; color: "green"; visible: false }
        ListElement { name: "Custom 2"; color: "blue"; visible: true }
    }
    ListModel { id: noNames }

    Component {
        id: dropdownComponent
        GmDropdownList { x: 100; y: 100 }
    }
    Component {
        id: roundedComponent
        RoundedRectangle { x: 400; y: 100; width: 100; height: 60; radius: 20; color: "#ff0000" }
    }
    Component {
        id: menuComponent
        Item {
            property alias menu: menu
            x: 300
            y: 50
            width: 300
            height: 300
            GmEditModePopup { id: menu; x: 20; y: 20 }
        }
    }
    Component {
        id: alertComponent
        Item {
            property alias alert: alert
            anchors.fill: parent
            GmAlertPopup { id: alert; specified: 3; iconSource: "qrc:/images/icon_alert.svg" }
        }
    }

    TestCase {
        name: "Lists"
        when: windowShown

        function cleanup() {
            mouseMove(page, 950, 530)
        }

        function rowOf(list, index) {
            return list.popup.contentItem.itemAtIndex(index)
        }

        function test_aDropdownShowsTheFirstItemAndOpensItsListBelowTheBox() {
            const dropdown = createTemporaryObject(dropdownComponent, page, { model: threeNames })
            compare(dropdown.width, 132)
            compare(dropdown.currentIndex, 0)
            compare(findChild(dropdown, "shownName").text, "Custom")
            mouseClick(dropdown, 65, 15)
            tryCompare(dropdown.popup, "opened", true, 5000)
            compare(dropdown.popupY, 31)
            compare(dropdown.popup.width, 130)
            compare(dropdown.popup.height, 90, "every item at once, none scrolled away")
            const row = rowOf(dropdown, 2)
            verify(row)
            compare(row.height, 30)
            mouseClick(row, 20, 15)
            tryCompare(dropdown.popup, "visible", false, 5000)
            compare(dropdown.currentIndex, 2)
            compare(findChild(dropdown, "shownName").text, "Custom 2")
        }

        function test_anEmptyDropdownShowsAnEmptyBox() {
            failOnWarning(/GmDropdownList/)
            const dropdown = createTemporaryObject(dropdownComponent, page, { model: noNames })
            compare(dropdown.currentIndex, 0)
            compare(dropdown.currentName, "")
            compare(findChild(dropdown, "shownName").text, "")
            mouseClick(dropdown, 65, 15)
            tryCompare(dropdown.popup, "opened", true, 5000)
            compare(dropdown.popup.height, 0)
            keyClick(Qt.Key_Escape)
            tryCompare(dropdown.popup, "visible", false, 5000)
            compare(dropdown.currentName, "")
        }

        function test_aRelocatedListStaysWhereItIsPinned() {
            const dropdown = createTemporaryObject(dropdownComponent, page,
                                                   { model: threeNames, relocationSize: -95 })
            mouseClick(dropdown, 65, 15)
            tryCompare(dropdown.popup, "opened", true, 5000)
            compare(dropdown.popupY, -95)
            dropdown.popup.y = 40
            tryCompare(dropdown, "popupY", -95, 5000)
            const row = rowOf(dropdown, 0)
            compare(row.mapToItem(dropdown, 0, 0).y, -95)
            keyClick(Qt.Key_Escape)
            tryCompare(dropdown.popup, "visible", false, 5000)
        }

        function test_theHighlightedItemAndTheColourSwatches() {
            const dropdown = createTemporaryObject(dropdownComponent, page,
                                                   { model: threeNames, colorPanelVisible: true,
                                                     color: "yellow" })
            waitForRendering(page)
            let shot = grabImage(page)
            verify(Qt.colorEqual(shot.pixel(100 + 65, 100 + 15), "yellow"), "the box's swatch")
            mouseClick(dropdown, 20, 15)
            tryCompare(dropdown.popup, "opened", true, 5000)
            mouseMove(rowOf(dropdown, 0), 10, 15)
            tryCompare(dropdown, "highlightedIndex", 0, 5000)
            waitForRendering(page)
            shot = grabImage(page)
            const listTop = 100 + dropdown.popupY
            verify(Qt.colorEqual(shot.pixel(100 + 110, listTop + 15), "#484848"), "highlighted item")
            verify(!Qt.colorEqual(shot.pixel(100 + 1, listTop + 1), "#484848"),
                   "the first item's top corner is round")
            verify(Qt.colorEqual(shot.pixel(100 + 110, listTop + 45), Style.current.textBoxBackColor),
                   "an item not highlighted")
            verify(Qt.colorEqual(shot.pixel(100 + 65, listTop + 15), "red"), "a swatch shown")
            verify(!Qt.colorEqual(shot.pixel(100 + 65, listTop + 45), "green"), "a swatch hidden")
            verify(Qt.colorEqual(shot.pixel(100 + 65, listTop + 75), "blue"))
            keyClick(Qt.Key_Escape)
            tryCompare(dropdown.popup, "visible", false, 5000)
        }

        function test_aRoundedRectangleRoundsOnlyTheCornersAsked_data() {
            return [
                { tag: "none", corners: [false, false, false, false] },
                { tag: "top", corners: [true, true, false, false] },
                { tag: "bottom right", corners: [false, false, true, false] },
                { tag: "all", corners: [true, true, true, true] },
            ]
        }

        function test_aRoundedRectangleRoundsOnlyTheCornersAsked(data) {
            const shape = createTemporaryObject(roundedComponent, page, {
                topLeftRound: data.corners[0], topRightRound: data.corners[1],
                bottomRightRound: data.corners[2], bottomLeftRound: data.corners[3] })
            waitForRendering(page)
            const shot = grabImage(page)
            // Corner pixels, clockwise from the top left.
            const points = [[401, 101], [498, 101], [498, 158], [401, 158]]
            for (let i = 0; i < 4; ++i) {
                const red = Qt.colorEqual(shot.pixel(points[i][0], points[i][1]), "#ff0000")
                compare(red, !data.corners[i], "corner " + i)
            }
            verify(Qt.colorEqual(shot.pixel(450, 130), "#ff0000"))
            shape.color = "#0000ff"
            waitForRendering(page)
            verify(Qt.colorEqual(grabImage(page).pixel(450, 130), "#0000ff"), "redrawn on a change")
        }

        function test_anEditMenuItemSetsItsIndexAndCloses_data() {
            return [
                { tag: "Copy", index: 0 },
                { tag: "Import", index: 1 },
                { tag: "Export", index: 2 },
                { tag: "Sort", index: 3 },
                { tag: "Delete", index: 4 },
            ]
        }

        function test_anEditMenuItemSetsItsIndexAndCloses(data) {
            const holder = createTemporaryObject(menuComponent, page)
            const menu = holder.menu
            menu.open()
            tryCompare(menu, "opened", true, 5000)
            compare(menu.width, 226)
            compare(menu.height, 5 * 40 + 4)
            const item = findChild(menu.contentItem, "item" + data.index)
            compare(item.y, data.index * 41)
            compare(findChild(item, "label").text, data.tag)
            mouseMove(item, 50, 20)
            tryCompare(item, "color", Style.current.editMenuOnColor, 5000)
            verify(Qt.colorEqual(findChild(menu.contentItem, "item" + ((data.index + 1) % 5)).color,
                                 Style.current.editMenuOfColor))
            mouseClick(item, 50, 20)
            compare(menu.selectIndex, data.index)
            tryCompare(menu, "visible", false, 5000)
        }

        function test_anEditMenuClosesOnEscapeAndAPressOutside() {
            const holder = createTemporaryObject(menuComponent, page)
            const menu = holder.menu
            menu.open()
            tryCompare(menu, "opened", true, 5000)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false, 5000)
            menu.open()
            tryCompare(menu, "opened", true, 5000)
            mouseClick(page, 900, 500)
            tryCompare(menu, "visible", false, 5000)
            compare(menu.selectIndex, -1)
        }

        function test_theAlertsOkReportsAndCloses() {
            const holder = createTemporaryObject(alertComponent, page)
            const alert = holder.alert
            alert.open()
            tryCompare(alert, "opened", true, 5000)
            compare(alert.background.mapToItem(page, 0, 0), Qt.point(280, 195))
            compare(findChild(alert.contentItem, "upperText").text, "Alert.")
            compare(findChild(alert.contentItem, "lowerText").visible, false)
            const ok = findChild(alert.contentItem, "ok")
            compare(ok.width, 108)
            compare(ok.x, (400 - 108) / 2)
            mouseClick(ok, 54, 22)
            compare(alert.clickedRbutton, true)
            tryCompare(alert, "visible", false, 5000)
            alert.open()
            tryCompare(alert, "opened", true, 5000)
            keyClick(Qt.Key_Escape)
            tryCompare(alert, "visible", false, 5000)
            compare(alert.clickedRbutton, true, "Escape is no OK")
        }
    }
}
