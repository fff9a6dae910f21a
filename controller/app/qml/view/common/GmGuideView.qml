import QtQuick
import "qrc:/view/guide"

// The operation guide over the whole window: a dimming cover, a title bar
// with the page's guide title and the page's guide layer. It follows its
// button: on, it fades in; off, it shrinks towards the button while fading
// out. A click anywhere on it switches the button off.
Item {
    id: guide

    property GmGuideButton button: null
    // The shell's menu page, 0 home to 6 settings (which has no guide).
    property int pageIndex: 0
    readonly property point buttonCentre: button !== null
                                          ? guide.mapFromItem(button, button.width / 2, button.height / 2)
                                          : Qt.point(935, 25)
    readonly property var pageTitles: [qsTr("13210000"), qsTr("13220000"), qsTr("13230000"),
                                       qsTr("13240000"), qsTr("13250000"), qsTr("13260000"), ""]
    readonly property string title: qsTr("13200000") + ":" + (pageTitles[pageIndex] ?? "")

    width: 960
    height: 540
    visible: opacity > 0
    opacity: 0
    state: button !== null && button.checked ? "GUIDE_ON" : "GUIDE_OFF"

    transform: Scale {
        id: shrink
        origin.x: guide.buttonCentre.x
        origin.y: guide.buttonCentre.y
    }

    states: [
        State {
            name: "GUIDE_ON"
            PropertyChanges { target: guide; opacity: 1 }
            PropertyChanges { target: shrink; xScale: 1; yScale: 1 }
        },
        State {
            name: "GUIDE_OFF"
            PropertyChanges { target: guide; opacity: 0 }
            PropertyChanges { target: shrink; xScale: 0; yScale: 0 }
        }
    ]
    transitions: [
        Transition {
            to: "GUIDE_ON"
            PropertyAction { target: shrink; properties: "xScale,yScale" }
            NumberAnimation { target: guide; property: "opacity"; duration: 200 }
        },
        Transition {
            to: "GUIDE_OFF"
            NumberAnimation { target: guide; property: "opacity"; duration: 400 }
            NumberAnimation { target: shrink; properties: "xScale,yScale"; duration: 400 }
        }
    ]

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.4
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (guide.button !== null)
                guide.button.checked = false
        }
    }

    Rectangle {
        x: 161
        y: 1
        width: 648
        height: 48
        color: "#7ac943"

        GmText {
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            state: "Bold18p"
            color: "white"
            text: guide.title
        }
    }

    readonly property list<GuideLayer> layers: [
        HomeGuide { parent: guide; visible: guide.pageIndex === 0 },
        MicSettingsGuide { parent: guide; visible: guide.pageIndex === 1 },
        MicFxGuide { parent: guide; visible: guide.pageIndex === 2 },
        GameFxGuide { parent: guide; visible: guide.pageIndex === 3 },
        HeadPhoneMonitorGuide { parent: guide; visible: guide.pageIndex === 4 },
        StreamOutputMixerGuide { parent: guide; visible: guide.pageIndex === 5 }
    ]
}
