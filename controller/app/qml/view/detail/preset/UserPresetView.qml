import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import vqkapp 1.0
import QuickToolkit 1.0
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
    property alias labelX: label.x
    property alias labelY: label.y
    property alias labelRoom: label.room
    property alias labelColor: label.color
    property alias labelTipOn: label.toolTipOn
    property alias labelTipText: label.toolTipText
    property int rowCount: 2
    property int columnCount: 5
    property int checkedIndex: -1
    property int selectedIndex: -1
    property bool enableButton: true
    property int editIndex: -1
    property bool allOffSelected: false
    property bool shiftPress: false
    property bool controlPress: false
    property alias currentIndex: grid.currentIndex
    property int offsetY: 0
    property bool eqOn: false
    property bool changedEqOn: false

    readonly property bool sortMode: editIndex === 3
    readonly property color buttonFill: Style.current.collabo ? Style.current.btnBackColor : "#262626"
    // How far the dragged button goes past the visible columns to shift them.
    readonly property int shiftMargin: 30

    signal openOverWriteGameMessage(string name)
    signal openFileWriteErrorGameMessage()
    signal openOverWriteHpMessage(string name)
    signal openFileWriteErrorHpMessage()
    // The user chose a preset in normal mode (a press or an arrow key).
    signal chosen(int index)

    function count() { return presetModel.count }

    function markedIndexes() {
        const indexes = []
        for (let i = 0; i < presetModel.count; ++i) {
            if (presetModel.get(i).selected)
                indexes.push(i)
        }
        return indexes
    }

    function selectedCount() { return markedIndexes().length }
    function isExistSelect() { return selectedCount() > 0 }

    function allOffSelectedPreset() {
        for (let i = 0; i < presetModel.count; ++i)
            presetModel.setProperty(i, "selected", false)
        selectedIndex = -1
    }

    function shiftSelect(newIndex) {
        allOffSelected = !allOffSelected
        for (let i = 0; i < presetModel.count; ++i)
            presetModel.setProperty(i, "selected", false)
        if (selectedIndex === -1)
            selectedIndex = 0
        const first = Math.max(0, Math.min(selectedIndex, newIndex))
        const last = Math.min(presetModel.count - 1, Math.max(selectedIndex, newIndex))
        for (let i = first; i <= last; ++i)
            presetModel.setProperty(i, "selected", true)
    }

    function setCheckedOnly(index) {
        for (let i = 0; i < presetModel.count; ++i)
            presetModel.setProperty(i, "checked", i === index)
    }

    function setSelectedOnly(index) {
        for (let i = 0; i < presetModel.count; ++i)
            presetModel.setProperty(i, "selected", i === index)
    }

    function selectBegining() {
        if (presetModel.count === 0)
            return false
        setCheckedOnly(0)
        checkedIndex = 0
        return true
    }

    function selectOff() {
        setCheckedOnly(-1)
        checkedIndex = -1
    }

    function indexOfFriendName(friendName) {
        for (let i = 0; i < presetModel.count; ++i) {
            if (GmPreset.friendlyName(presetModel.get(i).path) === friendName)
                return i
        }
        return -1
    }

    function indexOfKey(key) {
        for (let i = 0; i < presetModel.count; ++i) {
            if (presetModel.get(i).key === key)
                return i
        }
        return -1
    }

    function existFriendName(friendName) { return indexOfFriendName(friendName) >= 0 }

    function existUuid(uuidName) {
        for (let i = 0; i < presetModel.count; ++i) {
            if (GmPreset.uuid(presetModel.get(i).path) === uuidName)
                return presetModel.get(i).key
        }
        return 0
    }

    function friendName(uuidName) { return existUuid(uuidName) }

    function fullPath(friendName) {
        const index = indexOfKey(friendName)
        return index >= 0 ? presetModel.get(index).path : 0
    }

    function selectLoadPreset(friendName, overWrite, presetType, blockNum) {
        const index = indexOfFriendName(friendName)
        // The file that matched is the one written, also when its key is
        // its file name rather than its display name.
        if (index >= 0 && overWrite)
            GmPreset.overwritePreset(presetModel.get(index).path, presetType, blockNum)
        if (index >= 0)
            presetModel.setProperty(index, "checked", true)
        grid.currentIndex = index
        checkedIndex = index
        refreshCheckedFlag()
    }

    function selectIndex(friendyName) {
        const index = indexOfKey(friendyName)
        setCheckedOnly(index)
        grid.currentIndex = -1
        grid.currentIndex = index
        checkedIndex = index
    }

    function elementAt(index) {
        return index >= 0 && index < presetModel.count ? presetModel.get(index) : null
    }

    function presetName() {
        const element = elementAt(checkedIndex)
        return element ? element.key : ""
    }

    function presetPath() {
        const element = elementAt(checkedIndex)
        return element ? element.path : ""
    }

    function leadPath() {
        const element = elementAt(0)
        return element ? element.path : ""
    }

    function refreshChecked() {
        if (editIndex === -1)
            refreshCheckedFlag()
        else if (sortMode || (!shiftPress && !controlPress))
            setSelectedOnly(selectedIndex)
    }

    function refreshCheckedFlag() {
        if (editIndex === -1)
            setCheckedOnly(checkedIndex)
    }

    // False when any marked preset could not be copied.
    function copyFiles() {
        let copied = true
        for (const index of markedIndexes()) {
            const path = presetModel.get(index).path
            const newPath = userPreset ? GmPreset.createNewFilename(path)
                                       : GmPreset.createVenderNewFilename(path, filePath)
            if (!GmPreset.copyFile(path, newPath, false, true))
                copied = false
        }
        return copied
    }

    function exportFiles(dstPath, gameExport) {
        const folder = GmPreset.pass(dstPath)
        const sources = []
        const targets = []
        for (const index of markedIndexes()) {
            const path = presetModel.get(index).path
            sources.push(path)
            targets.push(folder + "/" + GmPreset.fileName(path))
        }
        QuickConcurrent.run(GmPreset, "exportFiles(const QStringList&, const QStringList&, bool)",
                            [sources, targets, gameExport], function () {})
        return true
    }

    function deleteFiles() {
        for (const index of markedIndexes())
            GmPreset.deleteFile(presetModel.get(index).path)
    }

    function plainElement(element) {
        return { key: element.key, path: element.path, type: element.type,
                 checked: element.checked, selected: element.selected }
    }

    function copyModel(from, to) {
        to.clear()
        for (let i = 0; i < from.count; ++i)
            to.append(plainElement(from.get(i)))
    }

    function indexOfPath(model, path) {
        for (let i = 0; i < model.count; ++i) {
            if (model.get(i).path === path)
                return i
        }
        return -1
    }

    function fileList(newList) {
        // The chosen and the last marked preset keep their indexes pointing
        // at their files when the order around them changes.
        const chosen = elementAt(checkedIndex)
        const chosenPath = chosen ? chosen.path : ""
        const marked = elementAt(selectedIndex)
        const markedPath = marked ? marked.path : ""
        copyModel(presetModel, oldModel)
        newModel.clear()
        for (const entry of newList)
            newModel.append({ key: String(entry.key), path: String(entry.path), type: Number(entry.type) })
        presetModel.clear()
        for (let i = 0; i < oldModel.count; ++i) {
            const old = oldModel.get(i)
            const found = indexOfPath(newModel, old.path)
            if (found >= 0) {
                presetModel.append({ key: newModel.get(found).key, path: old.path, type: old.type,
                                     checked: old.checked, selected: old.selected })
            }
        }
        for (let i = 0; i < newModel.count; ++i) {
            const entry = newModel.get(i)
            if (indexOfPath(oldModel, entry.path) < 0)
                presetModel.append({ key: entry.key, path: entry.path, type: entry.type,
                                     checked: false, selected: false })
        }
        oldModel.clear()
        newModel.clear()
        let anyChosen = false
        for (let i = 0; i < presetModel.count; ++i)
            anyChosen = anyChosen || presetModel.get(i).checked
        const chosenNow = indexOfPath(presetModel, chosenPath)
        if (!anyChosen)
            checkedIndex = -1
        else if (chosenNow >= 0)
            checkedIndex = chosenNow
        if (markedPath !== "")
            selectedIndex = indexOfPath(presetModel, markedPath)
        grid.currentIndex = checkedIndex
    }

    function resetFileList() {
        const position = grid.contentX
        const current = grid.currentIndex
        copyModel(presetModel, oldModel)
        copyModel(oldModel, presetModel)
        oldModel.clear()
        grid.currentIndex = current
        grid.contentX = position
    }

    function getListObjectsOfCurrentSort() {
        const list = []
        for (let i = 0; i < presetModel.count; ++i)
            list.push(plainElement(presetModel.get(i)))
        return list
    }

    // Normal mode: the pressed preset becomes the choice.
    function choose(index) {
        presetModel.setProperty(index, "checked", true)
        checkedIndex = index
        refreshChecked()
        if (!eqOn)
            changedEqOn = !changedEqOn
        chosen(index)
    }

    function released(index) {
        if (editIndex === -1) {
            choose(index)
            return
        }
        if (shiftPress && !controlPress) {
            shiftSelect(index)
            return
        }
        const modifier = shiftPress || controlPress
        const markedNow = !presetModel.get(index).selected
        presetModel.setProperty(index, "selected", markedNow)
        if (markedNow) {
            selectedIndex = index
        } else if (index === selectedIndex) {
            if (modifier || !isExistSelect())
                selectedIndex = -1
        } else if (!modifier && isExistSelect()) {
            presetModel.setProperty(index, "selected", true)
            selectedIndex = index
        }
        if (sortMode || !modifier) {
            allOffSelected = !allOffSelected
            refreshChecked()
        }
    }

    function moveChoice(type) {
        let target = -1
        switch (type) {
        case UserPresetView.Type.LeftKey:
            target = checkedIndex - rowCount
            break
        case UserPresetView.Type.RightKey:
            target = checkedIndex + rowCount
            break
        case UserPresetView.Type.UpKey:
            if (rowCount === 2 && checkedIndex % 2 === 1)
                target = checkedIndex - 1
            break
        case UserPresetView.Type.DownKey:
            if (rowCount === 2 && checkedIndex % 2 === 0)
                target = checkedIndex + 1
            break
        }
        if (target < 0 || target >= presetModel.count)
            return
        grid.currentIndex = target
        choose(target)
    }

    // Sort mode: the dragged element and the other one change places.
    function swap(from, to) {
        const first = Math.min(from, to)
        const last = Math.max(from, to)
        presetModel.move(first, last, 1)
        if (last - first > 1)
            presetModel.move(last - 1, first, 1)
        if (selectedIndex === from)
            selectedIndex = to
        else if (selectedIndex === to)
            selectedIndex = from
        grid.dragIndex = to
    }

    // The dragged button follows the pointer within the rows and the
    // content, takes the place of the element under it, and shifts the view
    // a column when it goes past the visible ones.
    function followPointer() {
        if (grid.dragIndex < 0)
            return
        const lastX = Math.max(0, grid.contentWidth - grid.cellWidth)
        const lastY = (rowCount - 1) * grid.cellHeight
        grid.dragX = Math.max(0, Math.min(lastX, grid.pointer.x + grid.contentX - grid.grab.x))
        grid.dragY = Math.max(0, Math.min(lastY, grid.pointer.y + grid.contentY - grid.grab.y))
        if (pageShift.running)
            return
        const cornerX = grid.dragX + grid.buttonX
        const cornerY = grid.dragY + grid.buttonY
        const under = grid.indexAt(cornerX + grid.cellWidth / 2, cornerY + grid.cellHeight / 2)
        if (under >= 0 && under !== grid.dragIndex)
            swap(grid.dragIndex, under)
        const shownX = cornerX - grid.contentX
        const lastContentX = Math.max(0, grid.contentWidth - grid.width)
        let target = grid.contentX
        if (shownX < -shiftMargin)
            target = Math.max(0, grid.contentX - grid.cellWidth)
        else if (shownX > (columnCount - 1) * grid.cellWidth + shiftMargin)
            target = Math.min(lastContentX, grid.contentX + grid.cellWidth)
        if (target === grid.contentX)
            return
        pageShift.from = grid.contentX
        pageShift.to = target
        pageShift.start()
    }

    function endDrag() {
        grid.dragIndex = -1
        grid.held = false
    }

    onEditIndexChanged: allOffSelectedPreset()
    onCheckedIndexChanged: {
        if (checkedIndex === grid.currentIndex)
            refreshCheckedFlag()
    }

    Connections {
        target: GmPreset
        function onExistGameSignal(name) { userPresetView.openOverWriteGameMessage(name) }
        function onExportErrorGameSignal() { userPresetView.openFileWriteErrorGameMessage() }
        function onExistHpSignal(name) { userPresetView.openOverWriteHpMessage(name) }
        function onExportErrorHpSignal() { userPresetView.openFileWriteErrorHpMessage() }
    }

    GmToolTipText {
        id: label
        state: "Bold18p"
        color: "#e6e6e6"
        text: userPresetView.labelText
    }

    GridView {
        id: grid
        objectName: "grid"
        x: label.x - 8
        y: label.y + 29 + userPresetView.offsetY
        width: userPresetView.columnCount * cellWidth
        height: userPresetView.rowCount * cellHeight
        cellWidth: 118
        cellHeight: 65
        flow: GridView.FlowTopToBottom
        snapMode: GridView.SnapToRow
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        clip: true
        model: presetModel
        ScrollBar.horizontal: scrollBar

        Keys.onPressed: event => {
            if (userPresetView.editIndex !== -1 || userPresetView.checkedIndex < 0)
                return
            const keys = {}
            keys[Qt.Key_Left] = UserPresetView.Type.LeftKey
            keys[Qt.Key_Right] = UserPresetView.Type.RightKey
            keys[Qt.Key_Up] = UserPresetView.Type.UpKey
            keys[Qt.Key_Down] = UserPresetView.Type.DownKey
            if (keys[event.key] === undefined)
                return
            event.accepted = true
            userPresetView.moveChoice(keys[event.key])
        }

        // Sort mode: the model index of the dragged element, the pointer in
        // view coordinates, and where the pointer holds the cell.
        property int dragIndex: -1
        property bool held: false
        property point pointer
        property point grab
        property real dragX: 0
        property real dragY: 0
        readonly property real buttonX: (cellWidth - 108) / 2
        readonly property real buttonY: (cellHeight - 45) / 2

        pressDelay: userPresetView.sortMode ? 300 : 0
        interactive: !held
        onContentXChanged: userPresetView.followPointer()

        move: Transition {
            NumberAnimation { properties: "x,y"; duration: 100 }
        }
        moveDisplaced: Transition {
            NumberAnimation { properties: "x,y"; duration: 100 }
        }

        delegate: Item {
            id: cell
            width: grid.cellWidth
            height: grid.cellHeight
            z: dragged ? 1 : 0

            required property int index
            required property string key
            required property bool checked
            required property bool selected
            readonly property bool dragged: grid.dragIndex === index
            readonly property bool held: sortArea.pressed || dragged

            GmToggleButton {
                id: button
                objectName: "presetButton"
                // The dragged button stays under the pointer while its cell
                // moves to its new place.
                x: cell.dragged ? grid.dragX + grid.buttonX - cell.x : grid.buttonX
                y: cell.dragged ? grid.dragY + grid.buttonY - cell.y : grid.buttonY
                text: cell.key
                checked: cell.checked
                selected: cell.selected
                editMode: userPresetView.editIndex !== -1
                enabled: userPresetView.editIndex === -1 || userPresetView.enableButton
                textColor: !userPresetView.sortMode && down ? "#b3b3b3" : "#e6e6e6"
                fillColor: {
                    if (userPresetView.sortMode)
                        return cell.held ? "#808080" : "#1a1a1a"
                    if (editMode && down)
                        return selected ? "#4d4d4d" : "#1a1a1a"
                    if (editMode && selected)
                        return "#808080"
                    return down ? "#1a1a1a" : userPresetView.buttonFill
                }
                frameColor: {
                    const vender = Style.current.venderColor
                    if (editMode || !checked)
                        return Style.current.btnBorderColor
                    return userPresetView.eqOn ? vender : Qt.rgba(vender.r, vender.g, vender.b, 0.3)
                }
                onReleased: userPresetView.released(cell.index)

                MouseArea {
                    id: sortArea
                    objectName: "sortArea"
                    anchors.fill: parent
                    enabled: userPresetView.sortMode && button.enabled
                    preventStealing: true
                    property point pressedAt

                    onPressed: mouse => {
                        grid.held = true
                        pressedAt = mapToItem(grid, mouse.x, mouse.y)
                    }
                    onPositionChanged: mouse => {
                        const point = mapToItem(grid, mouse.x, mouse.y)
                        if (grid.dragIndex < 0) {
                            if (Math.abs(point.x - pressedAt.x) < Qt.styleHints.startDragDistance
                                    && Math.abs(point.y - pressedAt.y) < Qt.styleHints.startDragDistance)
                                return
                            grid.grab = Qt.point(pressedAt.x + grid.contentX - cell.x,
                                                 pressedAt.y + grid.contentY - cell.y)
                            grid.dragIndex = cell.index
                        }
                        grid.pointer = point
                        userPresetView.followPointer()
                    }
                    onReleased: {
                        if (grid.dragIndex < 0)
                            userPresetView.released(cell.index)
                        userPresetView.endDrag()
                    }
                    onCanceled: userPresetView.endDrag()
                }
            }
        }
    }

    NumberAnimation {
        id: pageShift
        objectName: "pageShift"
        target: grid
        property: "contentX"
        duration: 300
        easing.type: Easing.OutQuad
        onFinished: userPresetView.followPointer()
    }

    ScrollBar {
        id: scrollBar
        objectName: "scrollBar"
        x: grid.x
        y: grid.y + grid.height + 17
        width: grid.width
        height: 8
        padding: 0
        orientation: Qt.Horizontal
        visible: grid.contentWidth > grid.width
        policy: ScrollBar.AlwaysOn
        stepSize: grid.contentWidth > 0 ? grid.cellWidth / grid.contentWidth : 0
        contentItem: Rectangle {
            implicitHeight: 8
            radius: 4
            color: "#666666"
        }
        background: Item {}
    }

    // The wheel anywhere over the grid moves the bar a column per notch.
    MouseArea {
        anchors.fill: grid
        acceptedButtons: Qt.NoButton
        property int wheelDelta: 0
        onWheel: wheel => {
            wheelDelta += wheel.angleDelta.y
            const steps = Math.trunc(wheelDelta / 120)
            wheelDelta -= steps * 120
            if (steps === 0 || !scrollBar.visible)
                return
            scrollBar.position = Math.max(0, Math.min(1 - scrollBar.size,
                                                      scrollBar.position + steps * scrollBar.stepSize))
        }
    }

    ListModel { id: presetModel }
    ListModel { id: oldModel }
    ListModel { id: newModel }
}
