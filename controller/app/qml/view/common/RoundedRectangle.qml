import QtQuick
import QtQuick.Shapes

// A rectangle whose corners are round only where asked; a plain Rectangle
// rounds all four or none. The shape follows every change of its size,
// colour, radius and corners.
Shape {
    id: shape

    property color color: "#ffffff"
    property real radius: 0
    property bool topLeftRound: false
    property bool topRightRound: false
    property bool bottomRightRound: false
    property bool bottomLeftRound: false

    readonly property real cornerRadius: Math.max(0, Math.min(radius, width / 2, height / 2))
    readonly property real topLeft: topLeftRound ? cornerRadius : 0
    readonly property real topRight: topRightRound ? cornerRadius : 0
    readonly property real bottomRight: bottomRightRound ? cornerRadius : 0
    readonly property real bottomLeft: bottomLeftRound ? cornerRadius : 0

    antialiasing: true

    ShapePath {
        fillColor: shape.color
        strokeColor: "transparent"
        strokeWidth: 0
        startX: shape.topLeft
        startY: 0

        PathLine { x: shape.width - shape.topRight; y: 0 }
        PathArc {
            x: shape.width; y: shape.topRight
            radiusX: shape.topRight; radiusY: shape.topRight
        }
        PathLine { x: shape.width; y: shape.height - shape.bottomRight }
        PathArc {
            x: shape.width - shape.bottomRight; y: shape.height
            radiusX: shape.bottomRight; radiusY: shape.bottomRight
        }
        PathLine { x: shape.bottomLeft; y: shape.height }
        PathArc {
            x: 0; y: shape.height - shape.bottomLeft
            radiusX: shape.bottomLeft; radiusY: shape.bottomLeft
        }
        PathLine { x: 0; y: shape.topLeft }
        PathArc {
            x: shape.topLeft; y: 0
            radiusX: shape.topLeft; radiusY: shape.topLeft
        }
    }
}
