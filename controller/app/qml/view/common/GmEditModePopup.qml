import QtQuick
import QtQuick.Controls.Basic
import "qrc:/view/common/style"

// The edit menu of the preset lists. A click on an item sets selectIndex to
// the item's index and closes the menu; the owner reads selectIndex.
Popup {
    id: menu

    property int selectIndex: -1
    property color onColor: Style.current.editMenuOnColor
    property color ofColor: Style.current.editMenuOfColor

    readonly property var items: [
        { text: "Copy", icon: "qrc:/images/icon_copy.svg", size: 20 },
        { text: "Import", icon: "qrc:/images/icon_inport.svg", size: 18 },
        { text: "Export", icon: "qrc:/images/icon_export.svg", size: 18 },
        { text: "Sort", icon: "qrc:/images/icon_sort.svg", size: 22 },
        { text: "Delete", icon: "qrc:/images/icon_delete.svg", size: 20 }
    ]

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    padding: 0
    width: 226
    height: column.height
    background: null

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
    }

    Column {
        id: column
        spacing: 1

        Repeater {
            model: menu.items

            RoundedRectangle {
                id: entry

                required property var modelData
                required property int index
                readonly property bool first: index === 0
                readonly property bool last: index === menu.items.length - 1

                objectName: "item" + index
                width: 226
                height: 40
                radius: 10
                topLeftRound: first
                topRightRound: first
                bottomLeftRound: last
                bottomRightRound: last
                color: hover.containsMouse ? menu.onColor : menu.ofColor

                GmText {
                    objectName: "label"
                    x: 23
                    height: parent.height
                    state: "Regular14p"
                    verticalAlignment: Text.AlignVCenter
                    color: "white"
                    text: entry.modelData.text
                }
                GmImage {
                    x: 192
                    y: 10
                    width: entry.modelData.size
                    height: entry.modelData.size
                    source: entry.modelData.icon
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        menu.selectIndex = entry.index
                        menu.close()
                    }
                }
            }
        }
    }
}
