import QtQuick
import QtQuick.Controls.Basic
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"
import "StoreMark.js" as StoreMark

// What every content page shares: the title bar with the page's
// changed-mark and RESET, the store-to-device button with its question, and
// the copy, delete, export and rights notices. The device's five
// changed-since-stored flags decide the store button and what it stores.
Item {
    id: contentView

    property string name: ""
    property int markParamID: VXParamID.PARAM_INDEX_MAX
    property bool pressed: false
    property bool saveTo: false
    property bool lockSaveTo: false
    property bool notNext: false
    property bool notNextCopy: false
    property bool notNextDelete: false
    property bool notNextExport: false
    property bool notNextCopyright: false
    // A page with questions of its own reports them here.
    property bool pageConfirmationOpened: false
    readonly property bool confirmationOpened: storePopup.visible || resetPopup.visible || copyPopup.visible
                                               || deletePopup.visible || exportPopup.visible
                                               || copyrightPopup.visible || pageConfirmationOpened
    // Carried for the pages and their popups.
    property bool deActive: false
    property bool toolTipOn: true
    property url backImage: ""
    property real parentWidth: 960
    property real parentheight: 540
    property real xScale: 1
    property real yScale: 1
    property bool shiftPress: false
    property bool controlPress: false
    property bool copyMessageClose: false
    property bool deleteMessageClose: false
    property bool exportMessageClose: false
    property bool dirtyMicFlag: false
    property bool dirtyMicFxFlag: false
    property bool dirtyGameFxFlag: false
    property bool dirtyMonitorFlag: false
    property bool dirtyStreamMixerFlag: false

    signal busySaveTo()

    width: 960
    height: 540

    // The store category: one bit for each area with unstored changes.
    function category() {
        const areas = [dirtyMic, dirtyMicFx, dirtyGameFx, dirtyMonitor, dirtyStreaming]
        return areas.reduce((bits, area, i) => StoreMark.isSet(area) ? bits | (1 << i) : bits, 0)
    }

    function sendSaveConfig() {
        functionAccessor.sendSaveConfig(category())
    }

    function save() {
        if (notNext) {
            sendSaveConfig()
            busySaveTo()
        } else {
            storePopup.open()
        }
    }

    // Each change of a device flag inverts the page's matching toggle.
    function dirtyFlagChanged(toggle) {
        contentView[toggle] = !contentView[toggle]
        updateButton()
    }

    function updateButton() {
        saveTo = StoreMark.shown(saveTo, category() !== 0, lockSaveTo)
        return saveTo
    }

    function notNextChangeState(b) {
        notNext = b
        storePopup.getCheckBox().checked = b
    }

    function notNextCopyChangeState(b) {
        notNextCopy = b
        copyPopup.getCheckBox().checked = b
    }

    function notNextDeleteChangeState(b) {
        notNextDelete = b
        deletePopup.getCheckBox().checked = b
    }

    function notNextExportChangeState(b) {
        notNextExport = b
        exportPopup.getCheckBox().checked = b
    }

    function notNextCopyrightChangeState(b) {
        notNextCopyright = b
        copyrightPopup.getCheckBox().checked = b
    }

    function openUnlessSuppressed(popup, suppressed) {
        if (suppressed)
            return false
        popup.open()
        return true
    }

    function copyMessageOpen() {
        return openUnlessSuppressed(copyPopup, notNextCopy)
    }

    function deleteMessageOpen() {
        return openUnlessSuppressed(deletePopup, notNextDelete)
    }

    function exportMessageOpen() {
        return openUnlessSuppressed(exportPopup, notNextExport)
    }

    function confirmationClose() {
        for (const popup of [copyPopup, deletePopup, exportPopup])
            popup.close()
    }

    function closeMessage() {
        for (const popup of [storePopup, resetPopup, copyPopup, deletePopup, exportPopup, copyrightPopup])
            popup.close()
    }

    function copyrightMessageOpen() {
        if (notNextCopyright)
            usbOutput.setValue(1)
        else
            copyrightPopup.open()
    }

    function reset() {
        pressed = !pressed
        busySaveTo()
    }

    function requestReset() {
        if (resetPopup.notNext)
            reset()
        else
            resetPopup.open()
    }

    function compareList(a, b) {
        return a.length !== b.length || a.some((element, i) => element !== b[i])
    }

    onLockSaveToChanged: updateButton()
    Component.onCompleted: {
        updateButton()
        changedMark.shown = StoreMark.isSet(mark)
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Shift)
            shiftPress = true
        else if (event.key === Qt.Key_Control)
            controlPress = true
    }
    Keys.onReleased: event => {
        if (event.key === Qt.Key_Shift)
            shiftPress = false
        else if (event.key === Qt.Key_Control)
            controlPress = false
    }

    FunctionAccessor { id: functionAccessor }

    VXParameterAccessor {
        id: dirtyMic
        paramID: VXParamID.PARAM_DIRTY_FLAG_MIC
        channelNo: 0
        onValueChanged: contentView.dirtyFlagChanged("dirtyMicFlag")
        onNotifyParamIDChanged: contentView.updateButton()
    }
    VXParameterAccessor {
        id: dirtyMicFx
        paramID: VXParamID.PARAM_DIRTY_FLAG_MIC_FX
        channelNo: 0
        onValueChanged: contentView.dirtyFlagChanged("dirtyMicFxFlag")
        onNotifyParamIDChanged: contentView.updateButton()
    }
    VXParameterAccessor {
        id: dirtyGameFx
        paramID: VXParamID.PARAM_DIRTY_FLAG_GAME_FX
        channelNo: 0
        onValueChanged: contentView.dirtyFlagChanged("dirtyGameFxFlag")
        onNotifyParamIDChanged: contentView.updateButton()
    }
    VXParameterAccessor {
        id: dirtyMonitor
        paramID: VXParamID.PARAM_DIRTY_FLAG_MONITOR
        channelNo: 0
        onValueChanged: contentView.dirtyFlagChanged("dirtyMonitorFlag")
        onNotifyParamIDChanged: contentView.updateButton()
    }
    VXParameterAccessor {
        id: dirtyStreaming
        paramID: VXParamID.PARAM_DIRTY_FLAG_STREAMING
        channelNo: 0
        onValueChanged: contentView.dirtyFlagChanged("dirtyStreamMixerFlag")
        onNotifyParamIDChanged: contentView.updateButton()
    }
    VXParameterAccessor {
        id: mark
        paramID: contentView.markParamID
        channelNo: 0
        onValueChanged: changedMark.shown = StoreMark.isSet(mark)
        onNotifyParamIDChanged: changedMark.shown = StoreMark.isSet(mark)
    }
    VXParameterAccessor {
        id: usbOutput
        paramID: VXParamID.PARAM_STREAMING_USB_OUT_ONF
        channelNo: 0
    }

    GmImage {
        anchors.fill: parent
        source: contentView.backImage
        visible: contentView.backImage != ""
    }

    // The title bar takes the place the guide's title covers; a page without
    // a title (the home page) has none.
    Rectangle {
        id: titleBar
        objectName: "titleBar"
        x: 161
        y: 1
        width: 648
        height: 48
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.3)
        visible: contentView.name !== ""

        GmText {
            id: title
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            state: "Bold18p"
            color: "white"
            text: contentView.name
        }

        Rectangle {
            id: changedMark
            objectName: "changedMark"
            x: title.x + title.contentWidth + 10
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            radius: 5.5
            color: "#7ac943"
            visible: shown
            property bool shown: false
        }

        GmPushButton {
            id: resetButton
            objectName: "resetButton"
            x: 540
            y: 9
            width: 88
            height: 30
            mRadius: 15
            text: "RESET"
            visible: changedMark.visible
            onClicked: contentView.requestReset()
        }
    }

    GmPushButton {
        id: storeButton
        objectName: "storeButton"
        x: 816
        y: 10
        width: 96
        height: 30
        mRadius: 15
        text: "STORE"
        visible: contentView.saveTo
        onClicked: contentView.save()

        GmToolTip {
            objectName: "storeTip"
            text: qsTr("14900001")
            visible: contentView.toolTipOn && storeButton.hovered
        }
    }

    SaveMessagePopup {
        id: storePopup
        objectName: "storePopup"
        specified: 2
        buttons: 1
        upperText: qsTr("15200001")
        cButtonText: "CANCEL"
        rButtonText: "OK"
        defaultFocus: 2
        notNext: contentView.notNext
        onClickedRbuttonChanged: {
            contentView.notNext = getCheckBox().checked
            contentView.sendSaveConfig()
            contentView.busySaveTo()
        }
    }

    // Its own stored choice: no setter restores it, and as a warning it
    // offers no box.
    SaveMessagePopup {
        id: resetPopup
        objectName: "resetPopup"
        specified: 3
        buttons: 1
        upperText: qsTr("15200000")
        lowerText: qsTr("15100000")
        lowerVisible: true
        cButtonText: "CANCEL"
        rButtonText: "OK"
        onClickedRbuttonChanged: {
            notNext = getCheckBox().checked
            contentView.reset()
        }
    }

    component Notice: SaveMessagePopup {
        specified: 2
        buttons: 0
        rButtonText: "CLOSE"
    }

    Notice {
        id: copyPopup
        objectName: "copyPopup"
        upperText: qsTr("15300002")
        notNext: contentView.notNextCopy
        onClosed: {
            contentView.notNextCopy = getCheckBox().checked
            contentView.copyMessageClose = !contentView.copyMessageClose
        }
    }

    Notice {
        id: deletePopup
        objectName: "deletePopup"
        upperText: qsTr("15300003")
        notNext: contentView.notNextDelete
        onClosed: {
            contentView.notNextDelete = getCheckBox().checked
            contentView.deleteMessageClose = !contentView.deleteMessageClose
        }
    }

    Notice {
        id: exportPopup
        objectName: "exportPopup"
        upperText: qsTr("15300004")
        notNext: contentView.notNextExport
        onClosed: {
            contentView.notNextExport = getCheckBox().checked
            contentView.exportMessageClose = !contentView.exportMessageClose
        }
    }

    // A preset load answered false: with a mixer bound (files, the page's
    // FileAccessor, tells), its model refused the preset, and neither the
    // file nor the mixer's preset name has changed.
    function reportPresetNotLoaded(files) {
        if (files.mixerBound())
            presetNotLoadedPopup.open()
    }

    SaveMessagePopup {
        id: presetNotLoadedPopup
        objectName: "presetNotLoaded"
        specified: 3
        buttons: 0
        upperText: qsTr("15300021")
        rButtonText: "OK"
    }

    // The long text stands 21 pixels higher than other long notices.
    SaveMessagePopup {
        id: copyrightPopup
        objectName: "copyrightPopup"
        specified: 3
        buttons: 1
        upperText: ""
        longText: qsTr("15400000")
        longTextY: 39
        cButtonText: "CANCEL"
        rButtonText: "OK"
        notNext: contentView.notNextCopyright
        onClickedRbuttonChanged: {
            usbOutput.setValue(1)
            contentView.notNextCopyright = getCheckBox().checked
        }
    }
}
