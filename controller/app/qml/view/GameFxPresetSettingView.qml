import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/detail/binauralizer"

// The full-window editor of one game effect slot: the voice chat direction,
// the game surround with its reverb, the focus mode and the game EQ, the
// first and the last edited further in their own popups.
GmBasePopup {
    id: editor

    property int channelNo: 0
    property int parentWidth: 0
    property int parentheight: 0
    // The slot the page opened the editor for, -1 none.
    property int nowChannelNo: -1
    property bool termination: false
    property bool newPreset: false
    property bool completed: false
    // Set by the page when the application goes inactive; cleared at once.
    property bool deActive: false
    property bool toolTipOn: true
    property alias initializedBinaural: binaural.initializedBinaural

    function setPresetName(name) {
        for (const popup of [editor, binaural, eqEditor]) {
            popup.presetName = name
            popup.editText = name
        }
    }

    function openTerminationMessage() {
        terminationMessage.open()
    }

    function closeTerminationMessage() {
        if (terminationMessage.visible)
            terminationMessage.close()
    }

    // Closing for quitting is always CANCEL (an edit is still asked about);
    // its willClose lets the shell go on closing.
    function setClose() {
        closeApp = true
        setCancel()
    }

    // The reset changes the slot's device values, so a later CANCEL asks and
    // the page restores them.
    function resetToDefaults() {
        setPresetName("")
        for (const control of [chatSwitch, gameSoundSwitch, reverbSwitch, reverbType, focusSwitch, focusType,
                               eqSwitch])
            control.initial()
        binaural.resetAllParameter()
        eqEditor.initialize()
        eqEditor.resetAllParameter()
        localDirty = true
    }

    // Marks of a closed editor would make its next CANCEL ask for nothing.
    function markDirty() {
        if (visible)
            localDirty = true
    }

    source: Style.current.gameFxSettingsBack
    presetType: true

    onNewPresetChanged: {
        if (newPreset)
            resetToDefaults()
    }
    onChannelNoChanged: {
        if (!visible || !completed)
            return
        if ((nowChannelNo >= 0 && channelNo !== nowChannelNo) || (nowChannelNo < 0 && channelNo < 0)) {
            nowChannelNo = channelNo
            openTerminationMessage()
        }
    }
    onDeActiveChanged: {
        if (!deActive)
            return
        reverbType.popup.close()
        focusType.popup.close()
        deActive = false
    }
    onClosed: {
        binaural.close()
        eqEditor.close()
        closeTerminationMessage()
    }
    Component.onCompleted: completed = true

    component SlotSwitch: GmSwitch {
        channelNo: editor.channelNo
        onToggledChanged: editor.markDirty()
    }

    component TypeList: GmParameterList {
        channelNo: editor.channelNo
        onActivated: editor.markDirty()
        onParameterChanged: editor.markDirty()
    }

    component SlotFrame: FunctionBackFrame {
        property string subtitle: ""

        titleY: 11
        toolTipOn: editor.toolTipOn

        GmText {
            x: 31
            y: 40
            state: "Bold12p"
            color: "#e6e6e6"
            text: parent.subtitle
        }
    }

    component EditButton: GmPushButton {
        width: 90
        height: 46
        text: "EDIT"
    }

    SlotFrame {
        objectName: "chatFrame"
        x: 160
        y: 68
        title: "3D CHAT SPACE"
        toolTipText: qsTr("53210000")
        subtitle: "Voice Chat"

        SlotSwitch {
            id: chatSwitch
            objectName: "chatSwitch"
            x: 234
            y: 21
            paramID: VXParamID.PARAM_BINAURAL_V_ONF
        }
    }

    EditButton {
        objectName: "chatEdit"
        x: 704
        y: 80
        enabled: chatSwitch.checked
        onClicked: {
            binaural.initScene()
            binaural.presetName = editor.presetName
            binaural.open()
        }
    }

    SlotFrame {
        objectName: "gameSoundFrame"
        x: 160
        y: 156
        height: 139
        title: "QK SURROUND"
        toolTipText: qsTr("53220000")
        subtitle: "Game Sound"

        SlotSwitch {
            id: gameSoundSwitch
            objectName: "gameSoundSwitch"
            x: 234
            y: 21
            paramID: VXParamID.PARAM_BINAURAL_G_ONF
            onCheckedChanged: {
                if (!checked)
                    binaural.close()
            }
        }

        Rectangle {
            objectName: "reverbLine"
            x: 112
            y: 69
            width: 535
            height: 1
            color: parent.border.color
        }

        GmText {
            objectName: "reverbLabel"
            x: 112
            y: 91
            state: "Bold18p"
            color: gameSoundSwitch.checked ? "#e6e6e6" : "gray"
            text: "REVERB"
        }

        SlotSwitch {
            id: reverbSwitch
            objectName: "reverbSwitch"
            x: 234
            y: 90
            enabled: gameSoundSwitch.checked
            paramID: VXParamID.PARAM_BINAURAL_G_REV_ONF
        }

        TypeList {
            id: reverbType
            objectName: "reverbType"
            x: 329
            y: 90
            enabled: reverbSwitch.checked && gameSoundSwitch.checked
            paramID: VXParamID.PARAM_BINAURAL_G_REV_TYPE
            model: ListModel {
                ListElement { name: "HALL" }
                ListElement { name: "ROOM" }
                ListElement { name: "Immersive" }
            }
        }
    }

    SlotFrame {
        objectName: "focusFrame"
        x: 160
        y: 332
        title: "FOCUS MODE"
        titleY: 21
        toolTipText: qsTr("53230000")

        SlotSwitch {
            id: focusSwitch
            objectName: "focusSwitch"
            x: 234
            y: 21
            paramID: VXParamID.PARAM_GAME_FX_ONF
        }

        TypeList {
            id: focusType
            objectName: "focusType"
            x: 329
            y: 21
            enabled: focusSwitch.checked
            relocationSize: -211
            paramID: VXParamID.PARAM_GAME_FX_TYPE
            model: ListModel {
                ListElement { name: "Engage-M" }
                ListElement { name: "Engage-C" }
                ListElement { name: "Engage-R" }
                ListElement { name: "Search" }
                ListElement { name: "Dramatic" }
                ListElement { name: "Immersive" }
                ListElement { name: "Arena" }
            }
        }
    }

    SlotFrame {
        objectName: "eqFrame"
        x: 160
        y: 420
        title: "EQ"
        titleY: 21
        toolTipText: qsTr("53240000")

        SlotSwitch {
            id: eqSwitch
            objectName: "eqSwitch"
            x: 234
            y: 21
            paramID: VXParamID.PARAM_GAME_EQ_TOTAL_ONF
            onCheckedChanged: {
                if (!checked)
                    eqEditor.close()
            }
        }
    }

    EditButton {
        objectName: "eqEdit"
        x: 704
        y: 433
        enabled: eqSwitch.checked
        onClicked: {
            eqEditor.presetName = editor.presetName
            eqEditor.initialize()
            eqEditor.open()
        }
    }

    BinauralSettingView {
        id: binaural
        objectName: "binauralEditor"
        title: "3D CHAT SPACE"
        source: Style.current.chatSpaceBack
        channelNo: editor.channelNo
        width: editor.parentWidth
        height: editor.parentheight
        xScale: editor.xScale
        presetType: true
        editEnable: false
        visibleClearButton: false
        popupType: false
        onLocalDirtyChanged: {
            if (localDirty)
                editor.markDirty()
        }
    }

    PresetEqSettingView {
        id: eqEditor
        objectName: "eqEditor"
        title: "GAME EFFECT EQ"
        source: Style.current.gameFxEqBack
        channelNo: editor.channelNo
        width: editor.parentWidth
        height: editor.parentheight
        xScale: editor.xScale
        presetType: true
        editEnable: false
        visibleClearButton: false
        popupType: false
        onLocalDirtyChanged: {
            if (localDirty)
                editor.markDirty()
        }
    }

    // Only its button closes it.
    SaveMessagePopup {
        id: terminationMessage
        objectName: "terminationMessage"
        specified: 3
        buttons: 0
        rButtonText: "CLOSE"
        upperText: qsTr("15300007").arg("GAME EFFECT")
        closePolicy: Popup.NoAutoClose
        onClickedRbuttonChanged: {
            editor.termination = !editor.termination
            editor.close()
        }
    }
}
