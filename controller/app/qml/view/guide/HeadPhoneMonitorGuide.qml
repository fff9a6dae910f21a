import QtQuick

// The headphone monitor page's guide: the EQ switch, the preset grids,
// editing and the edit menu, and on the QK10 the microphone monitor row.
GuideLayer {
    function translate(textId) {
        return qsTr(textId)
    }

    qk10Tags: [
        { number: 1, textId: QT_TR_NOOP("13250001"), x: 480, y: 381, wide: 2, frames: [[160, 438, 648, 70]] },
        { number: 2, textId: QT_TR_NOOP("13250002"), x: 182, y: 48, frames: [[182, 86, 226, 44]] },
        { number: 3, textId: QT_TR_NOOP("13250003"), x: 520, y: 222,
          frames: [[149, 126, 675, 90], [149, 265, 675, 115]] },
        { number: 4, textId: QT_TR_NOOP("13250004"), x: 490, y: 134,
          frames: [[701, 82, 96, 54], [339, 277, 66, 37]] },
        { number: 5, textId: QT_TR_NOOP("13250005"), x: 480, y: 318, frames: [[547, 262, 233, 52]] }
    ]
    qk20Tags: [
        { number: 1, textId: QT_TR_NOOP("13250002"), x: 182, y: 48, frames: [[182, 86, 226, 44]] },
        { number: 2, textId: QT_TR_NOOP("13250003"), x: 520, y: 243,
          frames: [[149, 146, 675, 90], [149, 288, 675, 230]] },
        { number: 3, textId: QT_TR_NOOP("13250004"), x: 490, y: 140,
          frames: [[701, 82, 96, 54], [348, 300, 66, 37]] },
        { number: 4, textId: QT_TR_NOOP("13250005"), x: 480, y: 340, frames: [[547, 284, 233, 52]] }
    ]
}
