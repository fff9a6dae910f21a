import QtQuick
import QtQuick.Controls.Basic
import "qrc:/QKApplication"
import "qrc:/view/common/style"
import "Utf8.js" as Utf8

// The frame of the settings popups: the page artwork as background, a title
// bar with the preset name field and OK/CANCEL. OK and CANCEL report to the
// owner by flipping ok, cancel and willClose.
Popup {
    id: base

    property url source
    property real xScale: 1
    property string title: ""
    property bool presetType: false
    property string presetName: ""
    // The name as the field shows it, for hosts that rename an open popup.
    property alias editText: nameField.text
    property bool editEnable: true
    property bool visibleClearButton: true
    property bool presetNamefocus: false
    property alias popupType: okCancel.popupType
    property alias checkOk: okCancel.checkOk
    property alias checkCancel: okCancel.checkCancel
    // Set by typing into the name field, or by a host that changed device
    // values on opening so that its CANCEL asks and restores them; cleared
    // when the popup closes.
    property bool localDirty: false
    property bool ok: false
    property bool cancel: false
    property bool willClose: false
    property bool closeApp: false
    property bool childrenClose: false
    readonly property bool confirmationOpened: confirmation.visible || alert.visible
    readonly property int maximumNameBytes: 127

    function setOk() {
        okCancel.setOk()
    }

    function setCancel() {
        okCancel.setCancel()
    }

    function storeName() {
        presetName = nameField.text
    }

    function okPressed() {
        if (presetType && editEnable && Utf8.byteLength(nameField.text) > maximumNameBytes) {
            alert.open()
            return
        }
        storeName()
        ok = !ok
        if (!childrenClose)
            close()
    }

    function cancelPressed() {
        if (localDirty) {
            confirmation.open()
            return
        }
        close()
        if (closeApp)
            willClose = !willClose
    }

    onPresetNamefocusChanged: nameField.forceActiveFocus()
    onAboutToShow: nameField.text = presetName
    onClosed: {
        confirmation.close()
        alert.close()
        localDirty = false
    }

    x: 0
    y: 0
    width: QKApplication.windowWidth
    height: QKApplication.windowHeight
    padding: 0
    modal: true
    closePolicy: Popup.NoAutoClose

    background: Image {
        source: base.source
        sourceSize.width: width * base.xScale
        sourceSize.height: height * base.xScale
        smooth: true
    }

    // Under everything else of the popup.
    MouseArea {
        width: base.width
        height: base.height
        onPressed: base.contentItem.forceActiveFocus()
    }

    RoundedRectangle {
        id: titleBar
        objectName: "titleBar"
        x: 161
        y: 1
        width: 648
        height: 48
        radius: 10
        bottomLeftRound: true
        bottomRightRound: true
        color: Style.current.titleBarBackColor

        GmText {
            objectName: "title"
            x: 20
            y: 10
            width: (base.presetType ? nameBox.x : okCancel.x) - x - 8
            height: 28
            state: "Bold18p"
            fontSizeMode: Text.Fit
            minimumPointSize: 6
            verticalAlignment: Text.AlignVCenter
            color: "white"
            text: base.title
        }

        Rectangle {
            id: nameBox
            objectName: "nameBox"
            x: 244
            y: 9
            width: 260
            height: 30
            radius: 18
            visible: base.presetType
            color: Style.current.titleBarPresetColor

            GmTextInput {
                id: nameField
                objectName: "nameField"
                x: 16
                width: (base.visibleClearButton ? clearButton.x : nameBox.width) - 8 - x
                height: nameBox.height
                state: "Regular12p"
                color: "white"
                horizontalAlignment: TextInput.AlignLeft
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                readOnly: !base.editEnable
                selectByMouse: true

                function leave() {
                    base.contentItem.forceActiveFocus()
                }

                onActiveFocusChanged: {
                    if (activeFocus) {
                        selectAll()
                    } else {
                        base.storeName()
                        cursorPosition = 0
                    }
                }
                onTextEdited: base.localDirty = true
                Keys.onReturnPressed: leave()
                Keys.onEnterPressed: leave()
                Keys.onEscapePressed: leave()

                MouseArea {
                    id: nameHover
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                }
                GmToolTip {
                    objectName: "nameTip"
                    text: nameField.text
                    visible: nameHover.containsMouse
                             && nameField.text.length * nameField.font.pointSize > nameBox.width
                }
            }

            AbstractButton {
                id: clearButton
                objectName: "clearButton"
                x: nameBox.width - width - 3
                y: 3
                width: 24
                height: 24
                visible: base.visibleClearButton
                enabled: base.editEnable
                focusPolicy: Qt.NoFocus
                background: GmImage {
                    source: clearButton.pressed ? "qrc:/images/btn_text_clear_on.svg"
                                                : "qrc:/images/btn_text_clear.svg"
                }
                onClicked: {
                    nameField.clear()
                    nameField.forceActiveFocus()
                }
            }
        }

        GmOkCancelButton {
            id: okCancel
            objectName: "okCancel"
            x: 517
            y: 1
            onCheckOkChanged: base.okPressed()
            onCheckCancelChanged: base.cancelPressed()
        }
    }

    GmAlertPopup {
        id: alert
        objectName: "alert"
        specified: 3
        iconSource: "qrc:/images/icon_alert.svg"
        upperText: "The preset name is too long."
    }

    SaveMessagePopup {
        id: confirmation
        objectName: "confirmation"
        specified: 3
        buttons: 1
        cButtonText: "CANCEL"
        rButtonText: "OK"
        upperText: qsTr("15200005")
        lowerText: qsTr("15100000")
        lowerVisible: true

        onClickedRbuttonChanged: {
            base.cancel = !base.cancel
            base.closeApp = false
            base.close()
        }
        // CANCEL (or Escape) keeps the popup open; the application does not
        // go on closing.
        onClosed: base.closeApp = false
    }
}
