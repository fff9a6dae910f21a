import QtQuick
import QtQuick3D
import "qrc:/view/common/style"

// The listener's head (or, in the collaboration edition, the figure) inside
// the ring of the eleven sound points; one point is the selected one.
Node {
    id: scene

    property color spacialWireColor
    property color soundPointBaseColor
    property color soundPointLightColor
    property real modelMetalness: 0
    property real modelRoughness: 0
    // The view showing the scene is on screen.
    property bool shown: true
    property SoundPoint selected: fmc
    // By location number; the locations without a point hold null.
    readonly property var locationList: [fmc, fhc, fml, fhl, null, null, bml, bhl, null, null,
                                         bmr, bhr, null, null, fmr, fhr, top]
    readonly property bool collaboration: Style.current.collabo

    function setSelected(point) {
        if (point !== selected)
            selected = point
    }

    PrincipledMaterial {
        id: modelMaterial
        metalness: scene.modelMetalness
        roughness: scene.modelRoughness
    }

    component Figure: Model {
        materials: [modelMaterial]
    }

    Figure {
        objectName: "head"
        visible: !scene.collaboration
        source: "models/standard/head.mesh"
    }
    Figure {
        objectName: "headphone"
        visible: !scene.collaboration
        source: "models/standard/headphone.mesh"
    }
    Figure {
        objectName: "figureHead"
        visible: scene.collaboration
        source: "models/figure/figure_head.mesh"
    }
    Figure {
        objectName: "figureHeadphone"
        visible: scene.collaboration
        source: "models/figure/figure_headphone.mesh"
    }
    Figure {
        objectName: "body"
        visible: scene.collaboration
        source: "models/figure/body_low.mesh"
    }
    Model {
        objectName: "ring"
        source: "models/figure/ring.mesh"
        materials: PrincipledMaterial {
            lighting: PrincipledMaterial.NoLighting
            baseColor: Qt.rgba(scene.spacialWireColor.r, scene.spacialWireColor.g, scene.spacialWireColor.b, 1)
            opacity: scene.spacialWireColor.a
        }
    }

    component Point: SoundPoint {
        id: point
        baseColor: scene.soundPointBaseColor
        lightColor: scene.soundPointLightColor
        highlighted: scene.selected === point
        shown: scene.shown
    }

    Point { id: fmc; objectName: "fmc"; theta: 90; phi: 0 }
    Point { id: fhc; objectName: "fhc"; theta: 45; phi: 90; eulerRotation.x: -45 }
    Point { id: fml; objectName: "fml"; theta: 45; phi: 0; eulerRotation.y: 45 }
    Point { id: fhl; objectName: "fhl"; theta: 30; phi: 55; eulerRotation: Qt.vector3d(-55, 30, 0) }
    Point { id: bml; objectName: "bml"; theta: -45; phi: 0; eulerRotation.y: 135 }
    Point { id: bhl; objectName: "bhl"; theta: -30; phi: 55; eulerRotation: Qt.vector3d(-55, 150, 0) }
    Point { id: bmr; objectName: "bmr"; theta: -45; phi: 180; eulerRotation.y: -135 }
    Point { id: bhr; objectName: "bhr"; theta: -30; phi: 125; eulerRotation: Qt.vector3d(-55, -150, 0) }
    Point { id: fmr; objectName: "fmr"; theta: 45; phi: 180; eulerRotation.y: -45 }
    Point { id: fhr; objectName: "fhr"; theta: 30; phi: 125; eulerRotation: Qt.vector3d(-55, -30, 0) }
    Point { id: top; objectName: "top"; theta: 0; phi: 90; eulerRotation.x: -90 }
}
