import QtQuick
import QtQuick.Shapes
import QtQuick3D
import "qrc:/view/common/style"

// The turnable 3D view of the chat space: drag the empty space to turn the
// scene about its vertical axis, click a point to select it.
Item {
    id: root

    // Named with the enumeration (QKBinauralizer3D.Location.Top): without
    // it, Top is the item's transform origin.
    enum Location {
        Front_Mid_Center,
        Front_High_Center,
        Front_Mid_Left,
        Front_High_Left,
        Side_Mid_Left,
        Side_High_Left,
        Back_Mid_Left,
        Back_High_Left,
        Back_Mid_Center,
        Back_High_Center,
        Back_Mid_Right,
        Back_High_Right,
        Side_Mid_Right,
        Side_High_Right,
        Front_Mid_Right,
        Front_High_Right,
        Top
    }

    // The scene's turn about its vertical axis in degrees, kept as a number
    // of its own: a node's Euler angles read back from its quaternion need
    // not be the ones set.
    property real sceneAngle: 30
    readonly property int selectedLocation: audioScene.selected ? audioScene.locationList.indexOf(audioScene.selected) : -1
    readonly property alias scene: audioScene
    readonly property alias view: view3d
    readonly property bool collaboration: Style.current.collabo

    width: 400
    height: 400

    function initScene() {
        sceneAngle = 60
    }

    // A location without a point, or none at all, leaves the selection.
    function setSelected(location) {
        const point = Number.isInteger(location) ? audioScene.locationList[location] : undefined
        if (point)
            audioScene.setSelected(point)
    }

    function rotateByDelta(delta) {
        sceneAngle = ((sceneAngle + delta) % 360 + 360) % 360
    }

    function opaque(color) {
        return Qt.rgba(color.r, color.g, color.b, 1)
    }

    Shape {
        objectName: "backDisc"
        anchors.fill: parent
        visible: !root.collaboration
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: root.width / 2
                centerY: root.height / 2
                centerRadius: root.width / 2
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0; color: Style.current.qk3dBackGradient }
                GradientStop { position: 1; color: "black" }
            }
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.width / 2
                radiusY: root.height / 2
                sweepAngle: 360
            }
        }
    }

    Image {
        objectName: "backImage"
        anchors.fill: parent
        visible: root.collaboration
        source: root.collaboration ? "qrc:/images/collab_svg/back_3D_collab.svg" : ""
        sourceSize.width: width
        sourceSize.height: height
    }

    View3D {
        id: view3d
        objectName: "view"
        x: -2
        y: root.collaboration ? -30 : -10
        width: 400
        height: 400

        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Transparent
            antialiasingMode: SceneEnvironment.MSAA
        }

        camera: camera

        PerspectiveCamera {
            id: camera
            position: Qt.vector3d(66, 63, 95)
            eulerRotation: Qt.vector3d(-25, 35, 0)
            fieldOfView: 45

            DirectionalLight {
                ambientColor: Qt.rgba(0.3, 0.3, 0.3, 1)
                color: Qt.rgba(0.7, 0.7, 0.7, 1)
            }
        }

        SpacialAudioScene {
            id: audioScene
            shown: view3d.visible
            eulerRotation: Qt.vector3d(0, root.sceneAngle, 0)
            spacialWireColor: Qt.rgba(0.5, 0.5, 0.5, 0.6)
            soundPointBaseColor: root.opaque(Style.current.qk3dPointColor)
            soundPointLightColor: root.opaque(Style.current.qk3dPointHighlightColor)
            modelMetalness: 0
            modelRoughness: 0
        }
    }

    MouseArea {
        id: mouse
        objectName: "mouse"
        x: view3d.x
        y: view3d.y
        width: view3d.width
        height: view3d.height
        hoverEnabled: true
        cursorShape: turning ? Qt.ClosedHandCursor
                             : pressedPoint || overPoint ? Qt.ArrowCursor : Qt.OpenHandCursor

        property bool turning: false
        property bool overPoint: false
        property SoundPoint pressedPoint: null
        property real lastX: 0

        function pointAt(x, y) {
            const hit = view3d.pick(x, y).objectHit
            return hit && audioScene.locationList.indexOf(hit) >= 0 ? hit : null
        }

        onPressed: event => {
            pressedPoint = pointAt(event.x, event.y)
            turning = !pressedPoint
            lastX = event.x
        }
        onPositionChanged: event => {
            if (turning) {
                root.rotateByDelta((event.x - lastX) * 0.1)
                lastX = event.x
            } else if (!pressed) {
                overPoint = pointAt(event.x, event.y) !== null
            }
        }
        onReleased: event => {
            const point = pointAt(event.x, event.y)
            if (pressedPoint && point === pressedPoint)
                audioScene.setSelected(point)
            turning = false
            pressedPoint = null
            overPoint = point !== null
        }
        onCanceled: {
            turning = false
            pressedPoint = null
        }
        // Coming in straight onto a point moves nothing inside the area.
        onEntered: overPoint = !pressed && pointAt(mouseX, mouseY) !== null
        onExited: overPoint = false
    }
}
