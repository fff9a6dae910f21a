import QtQuick
import QtQuick.Controls.Basic

// The right end of a popup title bar: CANCEL and OK (or a back arrow when
// the popup is not a question). A click flips checkOk or checkCancel.
Item {
    id: okCancel

    property bool popupType: true
    property bool smallType: false
    property string okName: "OK"
    property string cancelName: "CANCEL"
    property bool checkOk: false
    property bool checkCancel: false
    property bool enableOk: true
    property bool visibleOk: true
    property color mColorCancelUp: "#4d4d4d"
    property color mColorCancelDown: "#1a1a1a"
    property color mColorCancelUpText: "#cccccc"
    property color mColorCancelDownText: "#999999"
    property color mColorUp: "white"
    property color mColorDown: "#cccccc"
    property color mColorUpText: "#1a1a1a"
    property color mColorDownText: "black"

    width: 130
    height: 40

    function setOk() {
        checkOk = !checkOk
    }

    function setCancel() {
        checkCancel = !checkCancel
    }

    // A half whose outer bottom corner alone is rounded.
    component Half: AbstractButton {
        id: half

        property bool roundLeft: false
        property bool small: false
        property color fill
        property color ink

        width: 64
        height: small ? 40 : 46
        focusPolicy: Qt.ClickFocus
        checkable: true

        background: Item {
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: half.fill
            }
            Rectangle {
                width: parent.width
                height: parent.height / 2
                color: half.fill
            }
            Rectangle {
                x: half.roundLeft ? parent.width / 2 : 0
                width: parent.width / 2
                height: parent.height
                color: half.fill
            }
        }
    }

    Half {
        objectName: "cancel"
        roundLeft: true
        small: okCancel.smallType
        visible: okCancel.popupType
        fill: down ? okCancel.mColorCancelDown : okCancel.mColorCancelUp
        ink: down ? okCancel.mColorCancelDownText : okCancel.mColorCancelUpText
        onClicked: okCancel.setCancel()
        contentItem: GmText {
            state: "Bold12p"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: parent.ink
            text: okCancel.cancelName
        }
    }

    Rectangle {
        x: 66
        width: 64
        height: okCancel.smallType ? 40 : 46
        visible: !okCancel.visibleOk
        color: "black"
    }

    Half {
        id: ok
        objectName: "ok"
        x: 66
        small: okCancel.smallType
        visible: okCancel.visibleOk
        enabled: okCancel.enableOk
        fill: !enabled ? "lightgray" : down ? okCancel.mColorDown : okCancel.mColorUp
        ink: !enabled ? "gray" : down ? okCancel.mColorDownText : okCancel.mColorUpText
        onClicked: okCancel.setOk()
        contentItem: Item {
            GmText {
                anchors.fill: parent
                visible: okCancel.popupType
                state: "Bold12p"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: ok.ink
                text: okCancel.okName
            }
            GmIconImage {
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: !okCancel.popupType
                source: "qrc:/images/icon_back.svg"
                color: ok.ink
            }
        }
    }
}
