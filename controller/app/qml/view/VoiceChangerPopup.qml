import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The voice changer editor of one microphone effect slot: the FX 1, FX 2,
// REVERB and TONE blocks of the slot's channel, one shown at a time.
GmBasePopup {
    id: editor

    property int channelNo: 0
    property url iconSource
    property real iconWidth: 37
    property real iconHeight: 29
    // The termination message's text.
    property alias messageId: terminationMessage.upperText
    property bool termination: false
    // The preset file the editor was opened with.
    property string path: ""
    // The block shown: 0 FX 1, 1 FX 2, 2 REVERB, 3 TONE.
    property int activeType: 0

    function refreshValue() {
        for (const tab of [fx1Tab, fx2Tab, reverbTab, toneTab])
            tab.updateValue()
        for (const view of [fx1, fx2, reverb, tone])
            view.refreshValue()
        localDirty = false
    }

    function openTerminationMessage() {
        terminationMessage.open()
    }

    function closeTerminationMessage() {
        if (terminationMessage.visible)
            terminationMessage.close()
    }

    source: Style.current.voiceChangerBack

    onClosed: closeTerminationMessage()

    component BlockTab: VoiceChangerSwitch {
        property int block: 0

        channelNo: editor.channelNo
        active: editor.activeType === block
        onActivated: editor.activeType = block
        onSwitched: {
            editor.activeType = block
            editor.localDirty = true
        }
    }

    GroupFrame {
        objectName: "frame"
        x: 91
        y: 67
        width: 786
        height: 440

        Rectangle {
            objectName: "tabLine"
            y: 97
            width: parent.width
            height: 1
            color: parent.border.color
        }

        GmImage {
            objectName: "slotIcon"
            x: 39
            y: 34
            width: editor.iconWidth
            height: editor.iconHeight
            source: editor.iconSource
        }

        BlockTab {
            id: fx1Tab
            objectName: "fx1Tab"
            x: 125
            block: 0
            title: "FX 1"
            toolTipText: qsTr("41210000")
            paramID: VXParamID.PARAM_VOICE_TRANS_ONF
        }

        BlockTab {
            id: fx2Tab
            objectName: "fx2Tab"
            x: 294
            block: 1
            title: "FX 2"
            toolTipText: qsTr("41220000")
            paramID: VXParamID.PARAM_VOICE_EFFECT_ONF
        }

        BlockTab {
            id: reverbTab
            objectName: "reverbTab"
            x: 464
            block: 2
            title: "REVERB"
            toolTipText: qsTr("41230000")
            paramID: VXParamID.PARAM_VOICE_REV_ONF
        }

        BlockTab {
            id: toneTab
            objectName: "toneTab"
            x: 634
            block: 3
            title: "TONE"
            toolTipText: qsTr("41240000")
            paramID: VXParamID.PARAM_VOICE_TC_ONF
        }

        Item {
            objectName: "views"
            y: 98
            width: parent.width
            height: parent.height - y

            VoiceChangerFx1 {
                id: fx1
                objectName: "fx1"
                channelNo: editor.channelNo
                visible: editor.activeType === 0
                enabled: fx1Tab.checked
                onEdited: editor.localDirty = true
            }

            VoiceChangerFx2 {
                id: fx2
                objectName: "fx2"
                channelNo: editor.channelNo
                visible: editor.activeType === 1
                enabled: fx2Tab.checked
                onEdited: editor.localDirty = true
            }

            VoiceChangerReverb {
                id: reverb
                objectName: "reverb"
                channelNo: editor.channelNo
                visible: editor.activeType === 2
                enabled: reverbTab.checked
                onEdited: editor.localDirty = true
            }

            VoiceChangerTone {
                id: tone
                objectName: "tone"
                channelNo: editor.channelNo
                visible: editor.activeType === 3
                enabled: toneTab.checked
                onEdited: editor.localDirty = true
            }
        }
    }

    // Only its button closes it.
    SaveMessagePopup {
        id: terminationMessage
        objectName: "terminationMessage"
        specified: 3
        buttons: 0
        rButtonText: "CLOSE"
        upperText: qsTr("15300007")
        closePolicy: Popup.NoAutoClose
        onClickedRbuttonChanged: {
            editor.termination = !editor.termination
            editor.close()
        }
    }
}
