import QtQuick
import QtQuick.Controls.Basic
import "qrc:/QKApplication"
import "TextFonts.js" as TextFonts

// The preset planners' dialog of the authoring mode: the preset's file name
// (its UUID), display name, whether it is created or overwritten and its
// attribute. The page fills the names and reads everything on OK.
Dialog {
    id: dialog

    property bool typeVisible: true
    property alias fileName: fileNameField.text
    property alias friendName: friendNameField.text
    readonly property alias saveType: createButton.checked
    readonly property alias venderType: venderButton.checked

    component NavyLabel: GmText {
        color: "navy"
    }
    // The names may be Japanese or Chinese: the application's font.
    component NameField: TextField {
        font.family: TextFonts.family(QKApplication.currentLanguage)
    }
    component Choice: RadioButton {
        palette.windowText: "navy"
    }

    anchors.centerIn: parent
    width: 450
    height: 320
    modal: true
    title: "Preset dialog"
    standardButtons: Dialog.Ok

    Item {
        anchors.fill: parent

        NavyLabel {
            x: 13
            y: 10
            text: "File Name :"
        }
        NameField {
            id: fileNameField
            objectName: "fileNameField"
            x: 105
            y: 2
            width: 300
            height: 30
        }

        NavyLabel {
            x: 13
            y: 50
            text: "Friend Name :"
        }
        NameField {
            id: friendNameField
            objectName: "friendNameField"
            x: 105
            y: 42
            width: 140
            height: 30
        }

        Row {
            x: 13
            y: 82
            spacing: 20

            Choice {
                id: createButton
                objectName: "createButton"
                text: "Create"
            }
            Choice {
                objectName: "overwriteButton"
                text: "Overwrite"
                checked: true
            }
        }

        Row {
            x: 13
            y: 122
            spacing: 20
            visible: dialog.typeVisible

            Choice {
                id: venderButton
                objectName: "venderButton"
                text: "Vender"
                checked: true
            }
            Choice {
                objectName: "userButton"
                text: "User"
            }
        }

        GmText {
            x: 13
            y: 170
            state: "Bold12p"
            color: "red"
            text: "* New の時、User Preset なしにしておく事"
        }
    }
}
