import QtQuick
import QtQuick.Controls.Basic
import "qrc:/view/common/style"

// The question and notice popup of the pages: an icon by kind, a text (or a
// long notice), one to three buttons and, for information, the
// do-not-show-again check box. Each click inverts its result flag and closes
// the popup; the owner reacts to the flag's change.
Popup {
    id: popup

    // 0 none, 2 information, 3 warning, 4 critical (the numbering of the
    // alert box; 1 is not used here).
    property int specified: 2
    // 0 one button (the right one, in the centre's place), 1 two, 2 three.
    property int buttons: 2
    property string upperText: qsTr("15200002")
    property string lowerText: "Are you sure ?"
    property bool lowerVisible: false
    property string longText: ""
    property int longTextY: 60
    property string longState: "Regular14p"
    property url iconSource: specified === 2 ? "qrc:/images/icon_info.svg"
                           : specified === 3 ? "qrc:/images/icon_alert.svg"
                           : specified === 4 ? "qrc:/images/icon_critical.svg"
                           : ""
    property string lButtonText: "DON'T SAVE"
    property string cButtonText: "SAVE"
    property string rButtonText: "CANCEL"
    // Whether an information question offers the box (getCheckBox().checked
    // is the user's choice).
    property bool checkbox: true
    property string checkboxText: qsTr("15100001")
    // The stored do-not-show-again choice; the box shows it on opening.
    property bool notNext: false
    // -1 automatic, 0 left, 1 centre, 2 right.
    property int defaultFocus: -1
    property bool clickedLbutton: false
    property bool clickedCbutton: false
    property bool clickedRbutton: false
    // Set by settingOverWriteMsgProperty().
    property bool overWrite: false

    // A defaultFocus on a button the popup does not show falls back to the
    // automatic choice.
    readonly property int focusedButton: defaultFocus >= 0 && buttonAt(defaultFocus).visible ? defaultFocus
                                       : buttons === 1 ? 1 : 2

    function getCheckBox() {
        return checkBox
    }

    // The export-overwrite question: only its buttons close it, and the file
    // name stays on one line.
    function settingOverWriteMsgProperty() {
        overWrite = true
    }

    function buttonAt(index) {
        return [leftButton, centreButton, rightButton][index]
    }

    x: 183
    y: 103
    width: 583
    height: 334
    padding: 0
    modal: true
    focus: true
    closePolicy: overWrite ? Popup.NoAutoClose : Popup.CloseOnEscape

    onAboutToShow: checkBox.checked = notNext
    onOpened: buttonAt(focusedButton).forceActiveFocus()

    background: Rectangle {
        radius: 10
        color: Style.current.popupBackColor
        border.width: 1
        border.color: Style.current.popupBorderColor
    }

    contentItem: Item {
        GmImage {
            id: icon
            objectName: "icon"
            x: 20
            // The overwrite form raises its texts; the icon stays level with them.
            y: popup.overWrite ? 79 : 100
            width: 45
            height: 45
            source: popup.iconSource
            visible: popup.specified !== 0
        }

        GmText {
            id: longLabel
            x: 60
            y: popup.longTextY
            width: 460
            state: popup.longState
            color: "#e6e6e6"
            wrapMode: Text.Wrap
            text: popup.longText
            visible: text !== ""
        }

        GmText {
            id: upperLabel
            objectName: "upperLabel"
            // Further left the text would run under the icon.
            x: 90
            y: popup.overWrite ? 102 : 123
            width: 420
            state: "Regular21p"
            color: "#e6e6e6"
            wrapMode: popup.overWrite ? Text.NoWrap : Text.Wrap
            elide: popup.overWrite ? Text.ElideRight : Text.ElideNone
            text: popup.upperText
        }

        GmText {
            id: lowerLabel
            objectName: "lowerLabel"
            x: upperLabel.x
            // A wrapped upper text pushes the lower one down instead of running into it.
            y: popup.overWrite ? 138 : upperLabel.lineCount > 1 ? upperLabel.y + upperLabel.height + 6 : 159
            width: 420
            state: "Bold18p"
            color: "#e6e6e6"
            wrapMode: Text.Wrap
            text: popup.lowerText
            visible: popup.lowerVisible
        }

        CheckBox {
            id: checkBox
            x: upperLabel.x
            y: 200
            padding: 0
            spacing: 8
            focusPolicy: Qt.ClickFocus
            visible: popup.checkbox && popup.specified === 2
            indicator: Rectangle {
                implicitWidth: 18
                implicitHeight: 18
                y: (checkBox.height - height) / 2
                radius: 2
                color: "white"
                border.width: 1
                border.color: "black"
                Rectangle {
                    anchors.centerIn: parent
                    width: 10
                    height: 10
                    radius: 1
                    color: Style.current.venderColor
                    visible: checkBox.checked
                }
            }
            contentItem: GmText {
                leftPadding: checkBox.indicator.width + checkBox.spacing
                verticalAlignment: Text.AlignVCenter
                state: "Regular14p"
                color: "#e6e6e6"
                text: popup.checkboxText
            }
        }

        // The popup's buttons take the keyboard too, so the focused one
        // answers Return the moment the question opens. Each inverts its
        // result flag.
        component Answer: GmPushButton {
            required property string result
            y: 248
            width: 108
            height: 45
            mRadius: 10
            focusPolicy: Qt.StrongFocus
            onClicked: {
                popup[result] = !popup[result]
                popup.close()
            }
        }

        Answer {
            id: leftButton
            result: "clickedLbutton"
            x: 88
            text: popup.lButtonText
            visible: popup.buttons === 2
        }

        Answer {
            id: centreButton
            result: "clickedCbutton"
            x: popup.buttons === 1 ? 163 : 236
            text: popup.cButtonText
            visible: popup.buttons !== 0
        }

        Answer {
            id: rightButton
            result: "clickedRbutton"
            x: popup.buttons === 2 ? 384 : popup.buttons === 1 ? 311 : 236
            text: popup.rButtonText
        }
    }
}
