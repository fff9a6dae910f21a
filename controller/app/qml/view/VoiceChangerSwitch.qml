import QtQuick
import "qrc:/view/common"
import "qrc:/view/common/style"

// One block tab of the voice changer editor: the block's on/off switch over
// its title, with a bar under the active tab.
Item {
    id: tab

    property alias paramID: blockSwitch.paramID
    property alias channelNo: blockSwitch.channelNo
    readonly property alias checked: blockSwitch.checked
    property alias title: titleText.text
    property alias toolTipText: titleText.toolTipText
    property bool active: false

    // The title was clicked.
    signal activated()
    // The user turned the switch.
    signal switched()

    width: 112
    height: 96

    function updateValue() {
        blockSwitch.updateValue()
    }

    GmSwitch {
        id: blockSwitch
        objectName: "switch"
        x: 33
        y: 18
        onToggledChanged: tab.switched()
    }

    // Under the title, which lets presses through.
    MouseArea {
        objectName: "titleArea"
        y: 50
        width: tab.width
        height: 36
        onClicked: tab.activated()
    }

    GmToolTipText {
        id: titleText
        objectName: "title"
        y: 55
        width: tab.width
        horizontalAlignment: Text.AlignHCenter
        state: "Bold18p"
        color: !tab.checked ? "#666666" : tab.active ? Style.current.venderColor : "white"
    }

    Rectangle {
        objectName: "activeBar"
        y: tab.height - height
        width: tab.width
        height: 4
        visible: tab.active
        color: Style.current.venderColor
    }
}
