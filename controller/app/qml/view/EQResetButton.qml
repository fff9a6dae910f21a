import QtQuick
import QtQuick.Templates as T
import "qrc:/view/common"

// The EQ editor's RESET: asks first; its OK inverts reset, on which the
// owner sets the EQ to its defaults.
GmPushButton {
    id: resetButton

    property bool reset: false
    readonly property bool confirmationOpened: confirmation.visible

    width: 43
    height: 100
    mRadius: 10
    text: "RESET"

    onClicked: confirmation.open()

    SaveMessagePopup {
        id: confirmation
        objectName: "resetConfirmation"
        parent: T.Overlay.overlay
        specified: 3
        buttons: 1
        cButtonText: "CANCEL"
        rButtonText: "OK"
        upperText: qsTr("15300017")
        lowerText: qsTr("15100000")
        lowerVisible: true
        onClickedRbuttonChanged: resetButton.reset = !resetButton.reset
    }
}
