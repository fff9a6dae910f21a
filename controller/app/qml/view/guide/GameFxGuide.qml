import QtQuick
import "qrc:/view/common"

// The game effect page's guide: the slot buttons (QK10) or the effect
// button (QK20), the preset grids, editing and the list's edit menu, with
// a note on what the effect does.
GuideLayer {
    id: gameFxGuide

    function translate(textId) {
        return qsTr(textId)
    }

    qk10Tags: [
        { number: 1, textId: QT_TR_NOOP("13240001"), x: 100, y: 93, frames: [[108, 131, 66, 293]] },
        { number: 2, textId: QT_TR_NOOP("13240002"), x: 300, y: 243,
          frames: [[203, 146, 675, 90], [203, 288, 675, 230]] },
        { number: 3, textId: QT_TR_NOOP("13240003"), x: 545, y: 49,
          frames: [[737, 82, 96, 54], [401, 300, 66, 37]] },
        { number: 4, textId: QT_TR_NOOP("13240004"), x: 540, y: 340, frames: [[599, 284, 233, 52]] }
    ]
    qk20Tags: [
        { number: 1, textId: QT_TR_NOOP("13240005"), x: 172, y: 49, frames: [[172, 77, 62, 62]] },
        { number: 2, textId: QT_TR_NOOP("13240002"), x: 240, y: 243,
          frames: [[149, 146, 675, 90], [149, 288, 675, 230]] },
        { number: 3, textId: QT_TR_NOOP("13240003"), x: 509, y: 49,
          frames: [[701, 82, 96, 54], [348, 300, 66, 37]] },
        { number: 4, textId: QT_TR_NOOP("13240004"), x: 490, y: 340, frames: [[547, 284, 233, 52]] }
    ]

    Rectangle {
        objectName: "note"
        x: 170
        y: 462
        width: 620
        height: 44
        radius: 8
        color: "white"

        GmText {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            verticalAlignment: Text.AlignVCenter
            state: "Regular12p"
            color: "black"
            wrapMode: Text.WordWrap
            text: qsTr("13240006")
        }
    }
}
