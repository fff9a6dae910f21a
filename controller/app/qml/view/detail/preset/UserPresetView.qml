import QtQuick
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// A scrollable grid of the preset buttons of one category folder: choosing
// in normal mode, marking in the edit modes, drag-to-sort, and the edit
// actions on the marked presets.
Item {
    id: userPresetView

    enum Type { LeftKey, RightKey, UpKey, DownKey }

    property bool userPreset: true
    property string filePath: ""
    property string labelText: "USER PRESET"
    property int rowCount: 2
    property int columnCount: 5
    property int checkedIndex: -1
    property int selectedIndex: -1
    property bool enableButton: true
    property int editIndex: -1
    property bool allOffSelected: false
    property bool shiftPress: false
    property bool controlPress: false
    property int offsetY: 0
    property bool eqOn: false
    property bool changedEqOn: false

    signal openOverWriteGameMessage(string name)
    signal openFileWriteErrorGameMessage()
    signal openOverWriteHpMessage(string name)
    signal openFileWriteErrorHpMessage()

    function count() { return presetModel.count }
    function selectedCount() { return 0 }
    function isExistSelect() { return false }
    function allOffSelectedPreset() {}
    function shiftSelect(newIndex) {}
    function selectBegining() { return false }
    function selectOff() {}
    function existFriendName(friendName) { return false }
    function existUuid(uuidName) { return 0 }
    function friendName(uuidName) { return 0 }
    function fullPath(friendName) { return 0 }
    function selectLoadPreset(friendName, overWrite, presetType, blockNum) {}
    function selectIndex(friendyName) {}
    function presetName() { return "" }
    function presetPath() { return "" }
    function leadPath() { return "" }
    function refreshChecked() {}
    function refreshCheckedFlag() {}
    function copyFiles() {}
    function exportFiles(dstPath, gameExport) { return true }
    function deleteFiles() {}
    function fileList(newList) {}
    function resetFileList() {}
    function getListObjectsOfCurrentSort() { return [] }

    ListModel { id: presetModel }
}
