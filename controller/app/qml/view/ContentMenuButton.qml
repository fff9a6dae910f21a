import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"
import "StoreMark.js" as StoreMark

// One tab of the side menu: long while its page is shown, short otherwise,
// with a green dot while its area has unstored changes.
AbstractButton {
    id: tab

    property bool active: false
    property url iconSource
    // "round" (home, settings), "upper", "middle" or "lower" (the area column).
    property string shape: "round"
    property int dirtyParamID: VXParamID.PARAM_INDEX_MAX
    property bool lockSaveTo: false

    width: active ? 72 : 48
    height: 46
    focusPolicy: Qt.NoFocus

    function updateMark() {
        dot.visible = StoreMark.shown(dot.visible, StoreMark.isSet(dirty), lockSaveTo)
    }

    onLockSaveToChanged: updateMark()
    Component.onCompleted: updateMark()

    VXParameterAccessor {
        id: dirty
        paramID: tab.dirtyParamID
        channelNo: 0
        onValueChanged: tab.updateMark()
        onNotifyParamIDChanged: tab.updateMark()
    }

    background: GmIconImage {
        source: tab.active ? "qrc:/images/tab_round_long.svg"
              : tab.shape === "round" ? "qrc:/images/tab_round_short.svg"
              : "qrc:/images/tab_" + tab.shape + ".svg"
        color: Style.current.tabBackColor
    }

    contentItem: Item {
        GmIconImage {
            objectName: "icon"
            x: 9
            y: 8
            width: 30
            height: 30
            source: tab.iconSource
            color: tab.active ? Style.current.venderColor : "#999999"
        }

        Rectangle {
            id: dot
            objectName: "dirtyDot"
            x: tab.width - 15
            y: 4
            width: 11
            height: 11
            radius: 5.5
            color: "#7ac943"
            visible: false
        }
    }
}
