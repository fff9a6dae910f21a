import QtQuick
import QtQuick3D

// One place a voice can come from: a small sphere on the sphere of radius
// `radius` around the head at the angles theta and phi (degrees). While
// highlighted it pulses and lights the head from its side.
Model {
    id: point

    property real radius: 40
    property real theta: 0
    property real phi: 0
    property real size: 0.05
    property color baseColor: "white"
    property color lightColor: "white"
    property bool highlighted: false
    // The view showing the point is on screen: a hidden view's pulse would
    // drive the animation timer for nothing.
    property bool shown: true
    property real brightness: 0
    readonly property alias pulsing: pulse.running

    readonly property real thetaRadians: theta * Math.PI / 180
    readonly property real phiRadians: phi * Math.PI / 180

    source: "#Sphere"
    scale: Qt.vector3d(size, size, size)
    position: Qt.vector3d(radius * Math.cos(thetaRadians) * Math.cos(phiRadians),
                          radius * Math.cos(thetaRadians) * Math.sin(phiRadians),
                          radius * Math.sin(thetaRadians))
    pickable: true

    materials: PrincipledMaterial {
        baseColor: point.baseColor
        emissiveFactor: point.highlighted
                        ? Qt.vector3d(point.lightColor.r, point.lightColor.g, point.lightColor.b).times(point.brightness)
                        : Qt.vector3d(0, 0, 0)
    }

    SpotLight {
        objectName: "light"
        visible: point.highlighted
        position: point.position.times(-0.1)
        color: point.lightColor
        brightness: point.brightness
        coneAngle: 30
        innerConeAngle: 0
        castsShadow: true
        shadowFactor: 100
        shadowMapFar: 1000
        constantFade: 1.0
        linearFade: 0
        quadraticFade: 1.0
    }

    SequentialAnimation on brightness {
        id: pulse
        running: point.highlighted && point.shown
        loops: Animation.Infinite

        NumberAnimation { from: 0; to: 1; duration: 800; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 800; easing.type: Easing.InOutQuad }
    }
}
