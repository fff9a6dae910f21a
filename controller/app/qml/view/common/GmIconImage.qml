import QtQuick
import Qt5Compat.GraphicalEffects

// An icon drawn in one colour: the image's shape filled with `color`.
Item {
    id: icon

    property alias source: image.source
    property color color: "white"

    GmImage {
        id: image
        anchors.fill: parent
        visible: false
    }

    ColorOverlay {
        anchors.fill: parent
        source: image
        color: icon.color
    }
}
