import QtQuick
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The 3D chat-space editor of a game-effect block: where the chat voices
// come from, picked in the scene or in the position list, and the chat
// reverb. The list, the scene and the mixer's position are kept in step.
GmBasePopup {
    id: root

    property int channelNo: 0
    property bool initializedBinaural: false

    function initScene() {
        localDirty = false
        if (!initializedBinaural)
            binauralizer.initScene()
        initializedBinaural = true
    }

    function resetAllParameter() {
        initializedBinaural = false
        initScene()
        showPosition(positions.get(0).location)
        reverbSwitch.initial()
        typeList.initial()
    }

    function entryOf(location) {
        for (let i = 0; i < positions.count; ++i) {
            if (positions.get(i).location === location)
                return i
        }
        return 0
    }

    // The list's entry for the location (the first entry when it has none),
    // and its point in the scene.
    function showPosition(location) {
        positionList.currentIndex = entryOf(location)
        binauralizer.setSelected(positions.get(positionList.currentIndex).location)
        Qt.callLater(storePosition)
    }

    // The scene's point is what the mixer holds; a location without a point
    // that the mixer reports is replaced by the point shown. Called later:
    // a value written while it reports a change is not sent.
    function storePosition() {
        const location = binauralizer.selectedLocation
        if (!position.isActive() || location < 0 || location === position.value())
            return
        position.setValue(location)
        localDirty = true
    }

    VXParameterAccessor {
        id: position
        paramID: VXParamID.PARAM_BINAURAL_V_POSITION
        channelNo: root.channelNo
        onNotifyParamIDChanged: root.showPosition(value())
        onValueChanged: root.showPosition(value())
    }

    ListModel {
        id: positions
        ListElement { name: "Front Mid Center"; location: QKBinauralizer3D.Location.Front_Mid_Center }
        ListElement { name: "Front High Center"; location: QKBinauralizer3D.Location.Front_High_Center }
        ListElement { name: "Front Mid Left"; location: QKBinauralizer3D.Location.Front_Mid_Left }
        ListElement { name: "Front High Left"; location: QKBinauralizer3D.Location.Front_High_Left }
        ListElement { name: "Back Mid Left"; location: QKBinauralizer3D.Location.Back_Mid_Left }
        ListElement { name: "Back High Left"; location: QKBinauralizer3D.Location.Back_High_Left }
        ListElement { name: "Back Mid Right"; location: QKBinauralizer3D.Location.Back_Mid_Right }
        ListElement { name: "Back High Right"; location: QKBinauralizer3D.Location.Back_High_Right }
        ListElement { name: "Front Mid Right"; location: QKBinauralizer3D.Location.Front_Mid_Right }
        ListElement { name: "Front High Right"; location: QKBinauralizer3D.Location.Front_High_Right }
        ListElement { name: "Top"; location: QKBinauralizer3D.Location.Top }
    }

    component BoxLabel: GmText {
        x: 215
        state: "Bold18p"
        color: "#e6e6e6"
    }

    Rectangle {
        objectName: "frame"
        x: 92
        y: 68
        width: 786
        height: 440
        radius: 10
        color: Style.current.functionBackColor
        border.color: Style.current.functionBorderColor

        QKBinauralizer3D {
            id: binauralizer
            objectName: "binauralizer"
            x: 18
            y: 18
            onSelectedLocationChanged: {
                positionList.currentIndex = root.entryOf(selectedLocation)
                Qt.callLater(root.storePosition)
            }
        }

        Item {
            objectName: "positionBox"
            x: 224
            y: 113
            width: 527
            height: 70

            BoxLabel {
                y: 24
                text: "POSITION"
            }

            GmDropdownList {
                id: positionList
                objectName: "positionList"
                x: 330
                y: 21
                width: 176
                boxWidth: 174
                model: positions
                // The list starts at its first entry when it is complete.
                Component.onCompleted: root.showPosition(position.value())
                onCurrentIndexChanged: {
                    if (currentIndex < 0)
                        root.showPosition(positions.get(0).location)
                }
                onActivated: index => root.showPosition(positions.get(index).location)
            }
        }

        Item {
            objectName: "reverbBox"
            x: 224
            y: 202
            width: 527
            height: 127

            BoxLabel {
                y: 46
                text: "REVERB"
            }

            GmSwitch {
                id: reverbSwitch
                objectName: "reverbSwitch"
                x: 414
                y: 20
                paramID: VXParamID.PARAM_BINAURAL_V_REV_ONF
                channelNo: root.channelNo
                onToggledChanged: root.localDirty = true
            }

            GmParameterList {
                id: typeList
                objectName: "reverbTypeList"
                x: 374
                y: 77
                enabled: reverbSwitch.checked
                paramID: VXParamID.PARAM_BINAURAL_V_REV_TYPE
                channelNo: root.channelNo
                model: ListModel {
                    ListElement { name: "esports Arena" }
                    ListElement { name: "Live Venue" }
                    ListElement { name: "Room Play" }
                }
                onActivated: root.localDirty = true
                onParameterChanged: root.localDirty = true
            }
        }
    }
}
