import QtQuick
import vxframework 1.0
import "qrc:/view/common"

// The voice changer editor of one microphone effect slot: the FX 1, FX 2,
// REVERB and TONE blocks of the slot's channel, one shown at a time.
GmBasePopup {
    id: editor

    property int channelNo: 0
    property url iconSource
    property string messageId: ""
    property bool termination: false
    // The preset file the editor was opened with.
    property string path: ""
    // The block shown: 0 FX 1, 1 FX 2, 2 REVERB, 3 TONE.
    property int activeType: 0

    function refreshValue() {
        localDirty = false
    }

    function openTerminationMessage() {}
    function closeTerminationMessage() {}
}
