import QtQuick
import QtTest
import qktest 1.0
import "qrc:/view/common/style"

// A swatch page of the three model styles on the display: each column the
// style's home background, its model logo, a group frame and every colour
// key; saved as style-swatches.png among the screenshots.
Item {
    id: page
    width: 960
    height: 540

    readonly property var styles: [qk10, qk20, collab]
    Model0000Style { id: qk10 }
    Model0001Style { id: qk20 }
    Model0100Style { id: collab }

    function colourKeys(style) {
        let keys = []
        for (const key in style) {
            const value = style[key]
            if (value !== null && typeof value === "object" && value.hslHue !== undefined)
                keys.push(key)
        }
        return keys
    }

    Row {
        Repeater {
            id: columns
            model: page.styles
            delegate: Item {
                id: column
                required property var modelData
                width: 320
                height: 540
                clip: true

                Image { anchors.fill: parent; source: column.modelData.bkgPathArray[0] }
                Image {
                    x: 8; y: 8; width: 150; height: 20
                    source: column.modelData.logoFilePath
                }
                Text {
                    x: 170; y: 10
                    color: column.modelData.versionColor
                    font.pixelSize: 12
                    text: column.modelData.modelName + (column.modelData.collabo ? " collaboration" : "")
                }
                Rectangle {
                    objectName: "frame"
                    x: 6; y: 34; width: 308; height: 500
                    radius: 6
                    color: column.modelData.functionBackColor
                    border.color: column.modelData.functionBorderColor
                }
                Column {
                    x: 12; y: 40
                    spacing: 1
                    Repeater {
                        model: page.colourKeys(column.modelData)
                        delegate: Row {
                            required property string modelData
                            spacing: 6
                            Rectangle {
                                objectName: "swatch " + parent.modelData
                                width: 48; height: 10
                                color: column.modelData[parent.modelData]
                                border.color: "#404040"
                            }
                            Text {
                                text: parent.modelData
                                color: "white"
                                font.pixelSize: 9
                                height: 10
                            }
                        }
                    }
                }
            }
        }
    }

    TestCase {
        name: "StyleSwatches"
        when: windowShown

        function swatch(column, key) {
            return findChild(columns.itemAt(column), "swatch " + key)
        }

        function test_theSwatchPageShowsEachStylesColours() {
            waitForRendering(page)
            verify(QKTestRig.saveScreenshot(page, "style-swatches") !== "")
            const shot = grabImage(page)
            compare(shot.width, 960)
            compare(shot.height, 540)
            for (let i = 0; i < styles.length; ++i) {
                for (const key of ["venderColor", "btnBackColor", "overMeterColor", "tabBackColor"]) {
                    const item = swatch(i, key)
                    verify(item, key)
                    const centre = item.mapToItem(page, item.width / 2, item.height / 2)
                    verify(Qt.colorEqual(shot.pixel(centre.x, centre.y), styles[i][key]),
                           styles[i].modelName + " " + key + " draws " + shot.pixel(centre.x, centre.y))
                    // What the display shows, not only what the scene graph draws.
                    tryVerify(() => Qt.colorEqual(QKTestRig.serverPixel(page, centre.x, centre.y),
                                                  styles[i][key]), 5000,
                              styles[i].modelName + " " + key + " shows "
                              + QKTestRig.serverPixel(page, centre.x, centre.y))
                }
            }
        }
    }
}
