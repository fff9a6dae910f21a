import QtQuick
import vxframework 1.0
import "qrc:/view/common"

// A three-position level of a microphone effect between its lower and upper
// icons, and the hidden list of the positions' names for the Stream Deck,
// whose index is the parameter's value both ways.
Item {
    id: level

    property int paramID: VXParamID.PARAM_INDEX_MAX
    property url downIcon
    property url upIcon
    property var names: []
    readonly property alias nameList: nameList
    // Set once the list shows the parameter: only then does its index write.
    property bool following: false

    width: 230
    height: 24

    // The mixer's value, within the list.
    function showValue() {
        const value = accessor.value()
        nameList.currentIndex = value >= 0 && value < names.length ? value : -1
    }

    // After the list's own set-up, which chooses its first entry.
    Component.onCompleted: Qt.callLater(() => {
        showValue()
        following = true
    })

    VXParameterAccessor {
        id: accessor
        paramID: level.paramID
        channelNo: 0
        onNotifyParamIDChanged: level.showValue()
        onValueChanged: level.showValue()
    }

    GmImage {
        objectName: "downIcon"
        width: 24
        height: 24
        source: level.downIcon
    }

    GmSelectSlider {
        objectName: "slider"
        x: 30
        width: 170
        paramID: level.paramID
        channelNo: 0
    }

    GmImage {
        objectName: "upIcon"
        x: 206
        width: 24
        height: 24
        source: level.upIcon
    }

    GmDropdownList {
        id: nameList
        objectName: "nameList"
        visible: false
        model: level.names.map(name => ({ name: name }))
        onCurrentIndexChanged: {
            if (level.following && currentIndex >= 0 && currentIndex !== accessor.value())
                accessor.setValue(currentIndex)
        }
    }
}
