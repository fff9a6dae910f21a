import QtQuick

// The stream output mixer page's guide: the rows' buttons and levels (the
// QK20's with their knob links) and the output section.
GuideLayer {
    function translate(textId) {
        return qsTr(textId)
    }

    qk10Tags: [
        { number: 1, textId: QT_TR_NOOP("13260001"), x: 262, y: 340, labelWidth: 190,
          frames: [[273, 189, 88, 54], [273, 277, 88, 54]] },
        { number: 2, textId: QT_TR_NOOP("13260002"), x: 366, y: 56, labelWidth: 150,
          frames: [[366, 101, 59, 230]] },
        { number: 3, textId: QT_TR_NOOP("13260003"), x: 660, y: 56, frames: [[490, 101, 304, 230]] },
        { number: 4, textId: QT_TR_NOOP("13260004"), x: 184, y: 478, labelWidth: 230,
          frames: [[184, 389, 204, 88]] },
        { number: 5, textId: QT_TR_NOOP("13260005"), x: 620, y: 392, frames: [[464, 384, 152, 54]] }
    ]
    qk20Tags: [
        // Right of the INPUT heading, which it would cover at x 220.
        { number: 1, textId: QT_TR_NOOP("13260006"), x: 300, y: 84, frames: [[254, 130, 59, 211]] },
        { number: 2, textId: QT_TR_NOOP("13260001"), x: 228, y: 348, labelWidth: 130,
          frames: [[312, 204, 59, 137]] },
        { number: 3, textId: QT_TR_NOOP("13260002"), x: 400, y: 348, labelWidth: 120,
          frames: [[370, 130, 59, 211]] },
        { number: 4, textId: QT_TR_NOOP("13260003"), x: 640, y: 84, frames: [[490, 130, 304, 211]] },
        { number: 5, textId: QT_TR_NOOP("13260005"), x: 270, y: 400, frames: [[261, 440, 152, 54]] }
    ]
}
