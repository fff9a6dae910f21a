import QtQuick
import "qrc:/view/common"

// The 3D chat-space editor of a game-effect block.
GmBasePopup {
    id: root

    property int channelNo: 0
    property bool initializedBinaural: false

    function initScene() {
        localDirty = false
        initializedBinaural = true
    }

    function resetAllParameter() {
        initializedBinaural = false
        initScene()
    }
}
