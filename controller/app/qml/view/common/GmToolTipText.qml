import QtQuick
import QtQuick.Controls.Basic

// A text with a tool tip shown 500 ms after the pointer enters it. Presses
// pass through to what lies below.
GmText {
    id: tipText

    property string toolTipText: ""
    property bool toolTipOn: true
    property bool adjustX: false
    property bool buttonType: false
    readonly property int widthLimit: buttonType ? 269 : 270
    readonly property bool cut: toolTip.implicitWidth > widthLimit
    property real tooltipWidth: cut ? widthLimit : toolTip.implicitWidth
    // Where the owner wants the tip; centred over the text by default.
    property real tooltipX: (width - tooltipWidth) / 2
    readonly property real placedX: {
        if (cut)
            return 0
        return adjustX && tooltipX < -140 ? -233 : tooltipX
    }

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    GmToolTip {
        id: toolTip
        objectName: "toolTip"
        text: tipText.toolTipText
        preferredX: tipText.placedX
        width: tipText.tooltipWidth
        visible: hover.containsMouse && tipText.toolTipOn && tipText.toolTipText !== ""
    }
}
