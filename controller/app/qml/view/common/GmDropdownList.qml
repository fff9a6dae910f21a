import QtQuick
import QtQuick.Controls.Basic
import "qrc:/view/common/style"

// A drop-down list over a model whose items carry `name` and, for colour
// lists, `color` and `visible`. The list opens below the box with every item
// at once, or at relocationSize when that is not 0.
ComboBox {
    id: dropdown

    property real boxWidth: 130
    property real boxHeight: 30
    property real relocationSize: 0
    readonly property alias popupY: list.y
    property bool colorPanelVisible: false
    property color color: "transparent"
    readonly property string currentName: currentIndex >= 0 && currentIndex < count ? textAt(currentIndex) : ""

    width: 132
    height: boxHeight
    focusPolicy: Qt.ClickFocus
    textRole: "name"

    Component.onCompleted: currentIndex = 0

    background: Rectangle {
        width: dropdown.boxWidth
        height: dropdown.boxHeight
        radius: height / 2
        color: Style.current.textBoxBackColor
    }

    contentItem: Item {
        GmText {
            objectName: "shownName"
            width: dropdown.boxWidth
            height: dropdown.boxHeight
            leftPadding: 14
            rightPadding: pulldown.width + 4
            state: "Regular12p"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: !dropdown.enabled ? "gray" : dropdown.pressed ? "#a0a0a0" : "white"
            text: dropdown.currentName
        }
        Rectangle {
            objectName: "swatch"
            x: (dropdown.boxWidth - width) / 2
            y: (dropdown.boxHeight - height) / 2
            width: 22
            height: 22
            visible: dropdown.colorPanelVisible
            color: dropdown.color
        }
    }

    indicator: GmImage {
        id: pulldown
        x: dropdown.boxWidth - width - 2
        y: 3
        width: 24
        height: 24
        visible: dropdown.enabled
        source: dropdown.pressed ? "qrc:/images/btn_pulldown_on.svg" : "qrc:/images/btn_pulldown.svg"
    }

    delegate: ItemDelegate {
        id: item

        readonly property bool first: index === 0
        readonly property bool last: index === dropdown.count - 1

        width: dropdown.boxWidth
        height: dropdown.boxHeight
        padding: 0
        highlighted: dropdown.highlightedIndex === index

        // Round where the list's own corners are.
        component ItemShape: RoundedRectangle {
            anchors.fill: parent
            radius: dropdown.boxHeight / 2
            topLeftRound: item.first
            topRightRound: item.first
            bottomLeftRound: item.last
            bottomRightRound: item.last
        }

        background: Item {
            ItemShape {
                visible: item.highlighted
                color: "#484848"
            }
            ItemShape {
                visible: item.down
                color: "#33000000"
            }
        }

        contentItem: Item {
            GmText {
                width: item.width
                height: item.height
                leftPadding: 7
                state: "Regular12p"
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: item.highlighted ? "white" : "#a0a0a0"
                text: model.name
            }
            Rectangle {
                x: (item.width - width) / 2
                y: (item.height - height) / 2
                width: 22
                height: 22
                visible: dropdown.colorPanelVisible && model.visible === true
                color: dropdown.colorPanelVisible ? model.color : "transparent"
            }
        }
    }

    popup: Popup {
        id: list
        objectName: "list"

        y: dropdown.relocationSize !== 0 ? dropdown.relocationSize : dropdown.boxHeight + 1
        width: dropdown.boxWidth
        implicitHeight: contentItem.implicitHeight
        padding: 0

        function pin() {
            if (dropdown.relocationSize !== 0 && y !== dropdown.relocationSize)
                y = dropdown.relocationSize
        }

        // Pinned: whatever moves the list puts it back, once the move is
        // done (a popup ignores a new position set while it reports one).
        onYChanged: Qt.callLater(pin)

        contentItem: ListView {
            implicitHeight: contentHeight
            interactive: false
            clip: true
            model: list.visible ? dropdown.delegateModel : null
            currentIndex: dropdown.highlightedIndex
        }

        background: Rectangle {
            radius: dropdown.boxHeight / 2
            color: Style.current.textBoxBackColor
        }

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        }
    }
}
