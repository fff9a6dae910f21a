import QtQuick
import QtQuick.Templates as T
import "qrc:/view/common"

// The EQ editor's RESET: asks first; its OK inverts reset, on which the
// owner sets the EQ to its defaults.
GmPushButton {
    id: resetButton

    property bool reset: false
    // The question's texts, translated by the owner.
    property alias question: confirmation.upperText
    property alias note: confirmation.lowerText
    readonly property bool confirmationOpened: confirmation.visible

    width: 43
    height: 100
    // "RESET" in the Chinese font is a fraction wider than the button: it
    // may reach into the side bearings rather than be cut.
    leftPadding: -1
    rightPadding: -1
    mRadius: 10
    text: "RESET"

    function closeConfirmation() {
        confirmation.close()
    }

    onClicked: confirmation.open()

    SaveMessagePopup {
        id: confirmation
        objectName: "resetConfirmation"
        parent: T.Overlay.overlay
        specified: 3
        buttons: 1
        cButtonText: "CANCEL"
        rButtonText: "OK"
        lowerVisible: true
        onClickedRbuttonChanged: resetButton.reset = !resetButton.reset
    }
}
