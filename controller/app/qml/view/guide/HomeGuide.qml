import QtQuick

// The home page's guide: the menu's tabs, then the model's panel on the
// right (a number explained on the menu is repeated there without text).
GuideLayer {
    function translate(textId) {
        return qsTr(textId)
    }

    qk10Tags: menuTags.concat([
        { number: 2, textId: QT_TR_NOOP("13210011"), x: 398, y: 141, frames: [[692, 74, 138, 172]] },
        { number: 3, textId: QT_TR_NOOP("13210008"), x: 879, y: 40, numberOnly: true, frames: [[830, 74, 128, 236]] },
        { number: 1, textId: QT_TR_NOOP("13210009"), x: 406, y: 353, frames: [[700, 320, 252, 104]] },
        { number: 4, textId: QT_TR_NOOP("13210004"), x: 430, y: 453, labelWidth: 234, frames: [[700, 437, 252, 70]] }
    ])
    qk20Tags: menuTags.concat([
        { number: 2, textId: QT_TR_NOOP("13210012"), x: 388, y: 118, frames: [[682, 59, 274, 156]] },
        { number: 3, textId: QT_TR_NOOP("13210008"), x: 388, y: 252, frames: [[682, 240, 274, 62]] },
        { number: 1, textId: QT_TR_NOOP("13210009"), x: 406, y: 353, frames: [[700, 320, 252, 104]] },
        { number: 8, textId: QT_TR_NOOP("13210013"), x: 430, y: 453, labelWidth: 234, frames: [[700, 437, 252, 70]] }
    ])

    // The area tabs and the settings tab of the menu, then the meter tab.
    readonly property var menuTags: [
        { number: 1, textId: QT_TR_NOOP("13210001"), x: 56, y: 130, frames: [[1, 126, 48, 46]] },
        { number: 2, textId: QT_TR_NOOP("13210002"), x: 56, y: 179, frames: [[1, 175, 48, 46]] },
        { number: 3, textId: QT_TR_NOOP("13210003"), x: 56, y: 228, frames: [[1, 224, 48, 46]] },
        { number: 4, textId: QT_TR_NOOP("13210004"), x: 56, y: 277, frames: [[1, 273, 48, 46]] },
        { number: 5, textId: QT_TR_NOOP("13210005"), x: 56, y: 323, frames: [[1, 322, 48, 46]] },
        { number: 6, textId: QT_TR_NOOP("13210006"), x: 56, y: 362, frames: [[1, 390, 48, 46]] },
        { number: 7, textId: QT_TR_NOOP("13210007"), x: 64, y: 502, frames: [[1, 488, 57, 48]] }
    ]
}
