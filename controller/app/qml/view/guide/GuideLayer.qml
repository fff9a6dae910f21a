import QtQuick
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// One page's operation guide: numbered tags and green outlines around the
// controls they explain, from the page's table for the model shown. A row
// is {number, textId, x, y, frames: [[x, y, width, height], ...]} with
// optional `wide`, `numberOnly` and `labelWidth` (see TagLabel); the text
// ids are translated by the page's own layer, in its own translation
// context.
Item {
    id: guideLayer

    property int productID: Style.current.productID
    property var qk10Tags: []
    property var qk20Tags: qk10Tags
    readonly property var tags: productID === ProductID.PID_QK20 ? qk20Tags : qk10Tags
    readonly property alias tagItems: tagRepeater
    readonly property var frames: tags.reduce((all, row) => all.concat(row.frames), [])

    function translate(textId) {
        return textId
    }

    width: 960
    height: 540

    Repeater {
        model: guideLayer.frames
        delegate: Rectangle {
            required property var modelData
            x: modelData[0]
            y: modelData[1]
            width: modelData[2]
            height: modelData[3]
            radius: 6
            color: "transparent"
            border.width: 2
            border.color: "#7ac943"
        }
    }

    Repeater {
        id: tagRepeater
        model: guideLayer.tags
        delegate: TagLabel {
            required property var modelData
            x: modelData.x
            y: modelData.y
            number: modelData.number
            wide: modelData.wide === undefined ? 1 : modelData.wide
            numberOnly: modelData.numberOnly === true
            text: guideLayer.translate(modelData.textId)
            Component.onCompleted: {
                if (modelData.labelWidth !== undefined)
                    labelWidth = modelData.labelWidth
            }
        }
    }
}
