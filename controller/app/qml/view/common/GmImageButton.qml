import QtQuick
import "qrc:/view/common/style"

// A button with an icon, lit in the highlight colour while checked.
// leftVisible squares its right corners and rightVisible its left ones, for
// buttons set side by side.
GmButtonBase {
    id: imageButton

    property real mRadias: 10
    property bool leftVisible: false
    property bool rightVisible: false
    property url source
    property real imageWidth: 24
    property real imageHeight: 24
    property real imageX: (width - imageWidth) / 2
    property real imageY: (height - imageHeight) / 2
    property real rotationImage: 0
    property bool visibLelabel: false

    implicitWidth: 46
    implicitHeight: 46
    // Disabled, only the icon fades.
    opacity: 1

    background: Item {
        readonly property color fill: imageButton.down ? "#1a1a1a" : "#4d4d4d"

        Rectangle {
            anchors.fill: parent
            radius: imageButton.mRadias
            color: parent.fill
        }
        Rectangle {
            visible: imageButton.leftVisible
            x: parent.width / 2
            width: parent.width / 2
            height: parent.height
            color: parent.fill
        }
        Rectangle {
            visible: imageButton.rightVisible
            width: parent.width / 2
            height: parent.height
            color: parent.fill
        }
    }

    contentItem: Item {
        GmIconImage {
            x: imageButton.imageX
            y: imageButton.imageY
            width: imageButton.imageWidth
            height: imageButton.imageHeight
            rotation: imageButton.rotationImage
            opacity: imageButton.enabled ? 1 : 0.3
            source: imageButton.source
            color: imageButton.checked ? Style.current.venderColor : "#999999"
        }
        GmText {
            anchors.fill: parent
            visible: imageButton.visibLelabel
            state: "Bold12p"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignBottom
            color: "#e6e6e6"
            text: imageButton.text
        }
    }
}
