import QtQuick

// The microphone effect page's guide: the QK10's two voice changer slots
// with the SE choice and echo, or the QK20's single effect button.
GuideLayer {
    function translate(textId) {
        return qsTr(textId)
    }

    qk10Tags: [
        { number: 1, textId: QT_TR_NOOP("13230001"), x: 176, y: 50, frames: [[192, 77, 290, 91]] },
        { number: 2, textId: QT_TR_NOOP("13230002"), x: 288, y: 348, frames: [[280, 230, 44, 114]] },
        { number: 3, textId: QT_TR_NOOP("13230003"), x: 480, y: 56,
          frames: [[499, 102, 142, 42], [499, 233, 142, 42]] },
        { number: 4, textId: QT_TR_NOOP("13230004"), x: 650, y: 180,
          frames: [[678, 95, 96, 54], [678, 226, 96, 54]] },
        { number: 5, textId: QT_TR_NOOP("13230005"), x: 584, y: 348, frames: [[440, 294, 230, 50]] },
        { number: 6, textId: QT_TR_NOOP("13230009"), x: 584, y: 482, frames: [[440, 428, 230, 50]] }
    ]
    qk20Tags: [
        { number: 1, textId: QT_TR_NOOP("13230002"), x: 130, y: 290, labelWidth: 140,
          frames: [[180, 163, 46, 122]] },
        { number: 2, textId: QT_TR_NOOP("13230007"), x: 236, y: 124, frames: [[172, 77, 62, 62]] },
        { number: 3, textId: QT_TR_NOOP("13230003"), x: 534, y: 124, frames: [[534, 164, 142, 42]] },
        { number: 4, textId: QT_TR_NOOP("13230004"), x: 640, y: 214, frames: [[700, 159, 96, 54]] },
        { number: 5, textId: QT_TR_NOOP("13230005"), x: 330, y: 207, frames: [[324, 238, 210, 48]] },
        { number: 6, textId: QT_TR_NOOP("13230006"), x: 312, y: 290, labelWidth: 150,
          frames: [[246, 241, 62, 42]] },
        { number: 7, textId: QT_TR_NOOP("13230008"), x: 240, y: 420, frames: [[172, 346, 62, 62]] },
        { number: 8, textId: QT_TR_NOOP("13230009"), x: 546, y: 406, frames: [[330, 354, 210, 48]] }
    ]
}
