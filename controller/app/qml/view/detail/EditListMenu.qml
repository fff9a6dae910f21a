import QtQuick
import "qrc:/view/common"
import "qrc:/view/common/style"

// The EDIT LIST bar of a preset page: its popup chooses the edit mode the
// page's grids switch into; OK and EXIT end the mode. The bar follows its
// own selection: a new mode sets the title and the button pair at once.
Rectangle {
    id: editListMenu

    enum EditMode { Copy_Mode, Import_Mode, Export_Mode, Sort_Mode, Delete_Mode }

    property alias selectIndex: popup.selectIndex
    property alias ok: okCancel.checkOk
    property alias cancel: okCancel.checkCancel
    property alias okCancelVisible: okCancel.visible
    property alias okCancelEnable: okCancel.enabled
    property string toolTipText: ""
    property bool toolTipOn: true

    readonly property var titles: ["Copy", "Import", "Export", "Sort", "Delete"]

    x: 603
    y: 278
    width: 226
    height: 44
    radius: 10
    color: Style.current.editMenuOfColor

    function closeEditList() {
        popup.close()
        selectIndex = -1
    }

    // Import runs in its dialog, so it has no pair; Sort only ends.
    function updateEditList() {
        const mode = selectIndex
        title.text = mode >= 0 && mode < titles.length ? titles[mode] : "EDIT LIST"
        okCancel.visible = mode >= 0 && mode < titles.length && mode !== EditListMenu.Import_Mode
        okCancel.visibleOk = mode !== EditListMenu.Sort_Mode
    }

    onSelectIndexChanged: updateEditList()
    Component.onCompleted: updateEditList()

    // Only the lower corners are round.
    Rectangle {
        width: parent.width
        height: parent.height / 2
        color: editListMenu.color
    }

    MouseArea {
        objectName: "bar"
        anchors.fill: parent
        onClicked: {
            if (editListMenu.selectIndex === -1)
                popup.open()
        }
    }

    // An empty text over the whole bar that only carries the bar's tool tip.
    GmToolTipText {
        objectName: "tipArea"
        anchors.fill: parent
        toolTipText: editListMenu.toolTipText
        toolTipOn: editListMenu.toolTipOn && editListMenu.selectIndex === -1
    }

    GmText {
        id: title
        objectName: "title"
        x: 19
        y: 0
        height: parent.height
        state: "Regular14p"
        verticalAlignment: Text.AlignVCenter
        color: "white"
    }

    GmImage {
        objectName: "arrow"
        x: 202
        y: 20
        width: 12
        height: 7
        source: "qrc:/images/btn_pulldown.svg"
        visible: !okCancel.visible
    }

    GmOkCancelButton {
        id: okCancel
        objectName: "okCancel"
        x: 94
        y: 2
        smallType: true
        cancelName: "EXIT"
    }

    GmEditModePopup {
        id: popup
        objectName: "editModePopup"
        x: 0
        y: editListMenu.height + 2
        width: 227
        height: 205
    }
}
