import QtQuick
import vxframework 1.0
import vqkapp 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"
import "qrc:/view/detail/homeView"

// Menu page 0: the model's effect panel, the microphone meters, the monitor
// or main output level, the versions and the logo. The page inverts
// micSwitch and hpSwitch to ask the shell for pages 1 and 4.
ContentView {
    id: homeView

    property color fontColor: "#e6e6e6"
    property color presetNameColor: "#b3b3b3"
    property bool micSwitch: false
    property bool hpSwitch: false
    // The maker's background places the version block and the logo by the
    // velmor* keys of the style, any other by the version* and logo* keys.
    property bool makerPlacement: false
    // The QK20's fader follows the speaker volume while the monitor output
    // is the speaker.
    property bool speakerSelected: false
    readonly property bool qk20: Style.current.productID === ProductID.PID_QK20
    readonly property alias homeQK10: homeQK10
    readonly property alias homeQK20: homeQK20

    function setPrestA(name) {
        if (qk20)
            homeQK20.presetA = name
        else
            homeQK10.presetA = name
    }

    function setPrestB(name) {
        homeQK10.presetB = name
    }

    function setPrestC(name) {
        homeQK10.presetC = name
    }

    function chanegeMonitorSelect() {
        speakerSelected = monitorSelect.value() !== 0
    }

    function updateLogoVersionPosition(menuText) {
        makerPlacement = menuText === "Velmor"
        if (qk20)
            homeQK20.settingControllers()
    }

    // The QK10 has three game effect slots, the QK20 one.
    function switchingPreset(n) {
        if (qk20 && n !== 0)
            return
        const slot = [gameEffectA, gameEffectB, gameEffectC][n === 2 || n === 1 ? n : 0]
        slot.setValue(slot.value() === 0 ? 1 : 0)
    }

    function updateFirmwareVer() {
        firmwareText.text = "Firmware : " + GmUtility.firmVersion()
    }

    // On the shell's meter tick. A page off screen leaves its bars as they
    // are, and brings them up to date when it shows again.
    function updateMeter() {
        if (!visible)
            return
        micInputMeter.updateValue()
        micOutputMeter.updateValue()
    }

    onVisibleChanged: updateMeter()

    function closeConfirmation() {
        if (qk20)
            homeQK20.switchGameEffectOff()
        closeMessage()
    }

    Component.onCompleted: {
        driverText.text = "Driver ver. " + GmUtility.driverVersion()
        updateFirmwareVer()
    }

    VXParameterAccessor {
        id: gameEffectA
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFA
        channelNo: 0
    }
    VXParameterAccessor {
        id: gameEffectB
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFB
        channelNo: 0
    }
    VXParameterAccessor {
        id: gameEffectC
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFC
        channelNo: 0
    }
    VXParameterAccessor {
        id: monitorSelect
        paramID: VXParamID.PARAM_MONITOR_SELECT
        channelNo: 0
        onNotifyParamIDChanged: homeView.chanegeMonitorSelect()
        onValueChanged: homeView.chanegeMonitorSelect()
    }

    GmImage {
        id: logo
        objectName: "logo"
        x: homeView.makerPlacement ? Style.current.velmorLogoX : Style.current.logoX
        y: homeView.makerPlacement ? Style.current.velmorLogoY : Style.current.logoY
        width: homeView.makerPlacement ? Style.current.velmorLogoWidth : Style.current.logoWidth
        height: homeView.makerPlacement ? Style.current.velmorLogoHeight : Style.current.logoHeight
        fillMode: Image.PreserveAspectFit
        source: Style.current.logoFilePath
    }

    GmImage {
        objectName: "collaborationLogo"
        x: Style.current.logoX
        y: 196
        width: 532
        height: 68
        source: "qrc:/images/collab_svg/logo_collab.svg"
        visible: Style.current.collabo
    }

    component VersionLine: GmText {
        state: "Regular12p"
        color: Style.current.versionColor
        elide: Text.ElideNone
    }

    Column {
        id: versionBlock
        objectName: "versionBlock"
        x: homeView.makerPlacement ? Style.current.velmorVerX : Style.current.versionX
        y: homeView.makerPlacement ? Style.current.velmorVerY : Style.current.versionY
        spacing: homeView.makerPlacement ? Style.current.velmorVerSpacing : Style.current.versionSpacing

        VersionLine {
            objectName: "applicationVersion"
            text: "Application ver. " + Qt.application.version
        }
        VersionLine {
            id: driverText
            objectName: "driverVersion"
        }
        VersionLine {
            id: firmwareText
            objectName: "firmwareVersion"
        }
        VersionLine {
            objectName: "notice"
            text: "Copyright Velmor Corporation. All rights reserved."
        }
    }

    Rectangle {
        objectName: "rightPanel"
        x: 679
        y: 55
        width: 296
        height: 483
        radius: 10
        color: Qt.rgba(0, 0, 0, Style.current.labelOpacity / 100)
    }

    HomeQK10 {
        id: homeQK10
        objectName: "homeQK10"
        toolTipOn: homeView.toolTipOn
        presetNameColor: homeView.presetNameColor
        visible: Style.current.productID === ProductID.PID_QK10
    }

    HomeQK20 {
        id: homeQK20
        objectName: "homeQK20"
        toolTipOn: homeView.toolTipOn
        visible: homeView.qk20
    }

    GmPushButton {
        objectName: "micSettingsButton"
        x: 707
        y: 326
        width: 145
        height: 24
        mRadius: 5
        offTextColor: Style.current.btnOfTextColor
        offBkColor: Style.current.btnBackColor
        text: "MIC SETTINGS"
        onClicked: homeView.micSwitch = !homeView.micSwitch
    }

    component LevelLabel: GmToolTipText {
        state: "Regular10p"
        color: "#b3b3b3"
        toolTipOn: homeView.toolTipOn
    }

    LevelLabel {
        objectName: "micLevelLabel"
        x: 707
        y: 362
        text: "MIC LEVEL"
        toolTipText: homeView.qk20 ? qsTr("35150000") : qsTr("35100000")
    }
    LevelLabel {
        objectName: "outLevelLabel"
        x: 707
        y: 394
        text: "OUT LEVEL"
        toolTipText: qsTr("35200000")
    }

    Repeater {
        model: [{ x: 774, text: "LOW" }, { x: 852, text: "OK" }, { x: 920, text: "OVER" }]
        delegate: GmText {
            required property var modelData
            x: modelData.x
            y: 376
            state: "Regular12p"
            color: "#b3b3b3"
            text: modelData.text
        }
    }

    // Between the meters, two dots at each zone border.
    Repeater {
        model: [{ x: 808, y: 380 }, { x: 808, y: 388 }, { x: 910, y: 380 }, { x: 910, y: 388 }]
        delegate: Rectangle {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: 5
            height: 5
            radius: 2.5
            color: "#666666"
        }
    }

    component LevelMeter: GmMeter {
        readonly property real w: mWidth
        mX: 763
        mWidth: 167
        mLowWidth: 137 * w / 460
        okMeterX: 144 * w / 460 - 4
        mMidWidth: 261 * w / 460 + 7
        overMeterX: 409 * w / 460 - 5
        mHiWidth: 62 * w / 460 + 3
        channelNo: 0
    }

    LevelMeter {
        id: micInputMeter
        objectName: "micInputMeter"
        mY: 368
        paramID: VXMeterID.PARAM_MIC_INPUT
    }
    LevelMeter {
        id: micOutputMeter
        objectName: "micOutputMeter"
        mY: 400
        paramID: VXMeterID.PARAM_MIC_OUTPUT
    }

    GmPushButton {
        objectName: "micMonitorLevelButton"
        x: 707
        y: 443
        width: 145
        height: 24
        mRadius: 5
        offTextColor: Style.current.btnOfTextColor
        offBkColor: Style.current.btnBackColor
        text: "MIC MONITOR LEVEL"
        visible: !homeView.qk20
        onClicked: homeView.hpSwitch = !homeView.hpSwitch
    }
    GmText {
        objectName: "mainOutputLevelText"
        x: 707
        y: 443
        height: 24
        verticalAlignment: Text.AlignVCenter
        state: "Bold14p"
        color: "white"
        text: "MAIN OUTPUT LEVEL"
        visible: homeView.qk20
    }

    Rectangle {
        objectName: "levelTrack"
        x: 711
        y: 496
        width: 220
        height: 4
        radius: 2
        color: Style.current.ofMeterColor
    }

    // The handle stands 10 pixels above the track, its centre on the track.
    GmEditedSlider {
        id: levelFader
        objectName: "levelFader"
        sliderX: 711 - handleWidth / 2
        sliderY: 486
        sliderWidth: 220
        sliderHeight: handleWidth
        levelSlider: true
        lineOn: true
        visibleEdit: false
        channelNo: 0
        paramID: !homeView.qk20 ? VXParamID.PARAM_MIC_MONITOR_LEVEL
                                : homeView.speakerSelected ? VXParamID.PARAM_MONITOR_SP_VOLUME
                                                           : VXParamID.PARAM_MONITOR_HP_VOLUME
    }
}
