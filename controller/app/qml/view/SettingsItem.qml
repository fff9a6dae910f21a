import QtQuick
import "qrc:/view/common"

// One item of the settings sections: a framed title with its tool tip,
// placed on the sections' grid by column (0, 1) and row (0 to 3).
FunctionFrameMini {
    property int column: 0
    property int row: 0

    readonly property var columnX: [18, 399]
    readonly property var rowY: [23, 113, 199, 287]

    x: columnX[column]
    y: rowY[row]
    width: 368
    height: 68
}
