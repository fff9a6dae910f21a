import QtQuick
import "qrc:/view/common"
import "qrc:/view/common/style"

// The EDIT LIST bar of a preset page: its popup chooses the edit mode the
// page's grids switch into; OK and EXIT end the mode.
Rectangle {
    id: editListMenu

    enum EditMode { Copy_Mode, Import_Mode, Export_Mode, Sort_Mode, Delete_Mode }

    property int selectIndex: -1
    property bool ok: false
    property bool cancel: false
    property bool okCancelVisible: false
    property bool okCancelEnable: false
    property string toolTipText: ""
    property bool toolTipOn: true

    x: 603
    y: 278
    width: 226
    height: 44
    radius: 10
    color: Style.current.editMenuOfColor

    function closeEditList() {}
    function updateEditList() {}
}
