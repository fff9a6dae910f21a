import QtQuick
import vxframework 1.0
import "qrc:/view/common"

// The side menu: the home tab, the five area tabs and the settings tab. It
// asks before leaving the stream mixer while the stream monitor is on and
// before leaving a preset list in edit mode.
Item {
    id: menu

    // 0 home, 1 microphone settings, 2 microphone effects, 3 game effects,
    // 4 headphone monitor, 5 stream output mixer, 6 settings.
    property int activeButtonIndex: 0
    property bool lockSaveTo: false
    property bool presetListEditing: false
    readonly property bool confirmationOpened: monitorPopup.visible || editModePopup.visible
    property bool modeExitClose: false

    signal presetListEditModeExit()

    x: 1
    y: 69
    width: 72
    height: 321 + 46

    function selectActiveButtonIndex(i) {
        if (activeButtonIndex === 5 && i === 5)
            return
        asked.index = i
        if (activeButtonIndex === 5 && monitor.isActive() && monitor.value() !== 0)
            monitorPopup.open()
        else if ((activeButtonIndex === 3 || activeButtonIndex === 4) && presetListEditing)
            editModePopup.open()
        else
            activeButtonIndex = i
    }

    function closeConfirmation() {
        monitorPopup.close()
        editModePopup.close()
    }

    // The page a question is asked for.
    QtObject {
        id: asked
        property int index: -1
    }

    VXParameterAccessor {
        id: monitor
        paramID: VXParamID.PARAM_STREAMING_MONITOR
        channelNo: 0
    }

    Repeater {
        model: [
            { icon: "home", shape: "round", y: 0, dirty: VXParamID.PARAM_INDEX_MAX },
            { icon: "mic", shape: "upper", y: 57, dirty: VXParamID.PARAM_DIRTY_FLAG_MIC },
            { icon: "micfx", shape: "middle", y: 106, dirty: VXParamID.PARAM_DIRTY_FLAG_MIC_FX },
            { icon: "gamefx", shape: "middle", y: 155, dirty: VXParamID.PARAM_DIRTY_FLAG_GAME_FX },
            { icon: "monitor", shape: "middle", y: 204, dirty: VXParamID.PARAM_DIRTY_FLAG_MONITOR },
            { icon: "mix", shape: "lower", y: 253, dirty: VXParamID.PARAM_DIRTY_FLAG_STREAMING },
            { icon: "setting", shape: "round", y: 321, dirty: VXParamID.PARAM_INDEX_MAX }
        ]

        ContentMenuButton {
            required property var modelData
            required property int index

            objectName: "tab" + index
            y: modelData.y
            active: menu.activeButtonIndex === index
            iconSource: "qrc:/images/tab_" + modelData.icon + ".svg"
            shape: modelData.shape
            dirtyParamID: modelData.dirty
            lockSaveTo: menu.lockSaveTo
            onClicked: menu.selectActiveButtonIndex(index)
        }
    }

    // The questions stand where every question of the pages does.
    component Question: SaveMessagePopup {
        x: 183 - menu.x
        y: 103 - menu.y
        specified: 2
        checkbox: false
        buttons: 1
        cButtonText: "CANCEL"
        rButtonText: "OK"
    }

    Question {
        id: monitorPopup
        objectName: "monitorPopup"
        upperText: qsTr("15300005")
        onClickedRbuttonChanged: {
            monitor.setValue(0)
            menu.activeButtonIndex = asked.index
        }
    }

    Question {
        id: editModePopup
        objectName: "editModePopup"
        upperText: qsTr("15300006")
        onClickedRbuttonChanged: {
            menu.presetListEditModeExit()
            menu.activeButtonIndex = asked.index
        }
        onClosed: menu.modeExitClose = !menu.modeExitClose
    }
}
