import QtQuick

// The microphone settings page's guide: the four effect rows and the meters,
// each tag on the top edge of its row.
GuideLayer {
    function translate(textId) {
        return qsTr(textId)
    }

    qk10Tags: [
        { number: 1, textId: QT_TR_NOOP("13220001"), x: 520, y: 49, frames: [[160, 68, 648, 70]] },
        { number: 2, textId: QT_TR_NOOP("13220002"), x: 520, y: 137, frames: [[160, 156, 648, 70]] },
        { number: 3, textId: QT_TR_NOOP("13220003"), x: 520, y: 225, frames: [[160, 244, 648, 70]] },
        { number: 4, textId: QT_TR_NOOP("13220004"), x: 520, y: 313, frames: [[160, 332, 648, 70]] },
        { number: 5, textId: QT_TR_NOOP("13220005"), x: 520, y: 401, frames: [[160, 420, 648, 70]] }
    ]
}
