import QtQuick
import vqkapp 1.0
import "Model"
import "../../../QKApplication"

// The QK10's style. Colours that follow venderColor or labelOpacity are
// bindings, so the settings view's changes recolour every control at once.
BaseStyle {
    productID: ProductID.PID_QK10
    modelName: "QK10"
    collabo: false
    labelOpacity: 20
    lineOpacity: 0

    venderColor: "#00cfff"
    tabBackColor: "black"
    btnOnTextColor: venderColor
    btnOfTextColor: "#808080"
    btnDisableTextColor: "#004a5e"
    btnBackColor: "#1a1a1a"
    btnBorderColor: "black"
    lowMeterColor: "#0074ff"
    okMeterColor: venderColor
    overMeterColor: "#ff00ff"
    ofMeterColor: "black"
    qkLowMeterColor: "#33b2e5"
    qkOkMeterColor: qkLowMeterColor
    qkOverMeterColor: "#ff00ff"
    titleBarBackColor: "#808080"
    titleBarPresetColor: "black"
    switchOnBackColor: venderColor
    switchOfBackColor: "black"
    switchBorderColor: switchOfBackColor
    faderBackColor: "black"
    textBoxBackColor: "black"
    functionBackColor: Qt.rgba(0, 0, 0, labelOpacity / 100)
    functionBorderColor: Qt.rgba(lineOpacity / 255, lineOpacity / 255, lineOpacity / 255, 0.8)
    meterfuncBackColor: Qt.rgba(77 / 255, 77 / 255, 77 / 255, 0.6)
    okStrmMeterColor: "limegreen"
    disableStrmMeterColor: "darkolivegreen"
    chatBackColor: "transparent"
    handleOnColor: venderColor
    handleOnTextColor: "white"
    handleOfColor: "#808080"
    handleOfTextColor: "#1a1a1a"
    eqFillColor: venderColor
    eqBackColor: "black"
    popupBackColor: "#808080"
    popupBorderColor: "black"
    editMenuOnColor: "#808080"
    editMenuOfColor: "black"
    qk3dPointHighlightColor: "#7bf5ef"
    qk3dPointColor: "#146f96"
    qk3dBackGradient: Qt.rgba(20 / 255, 70 / 255, 110 / 255, 1)
    versionColor: "white"

    bkgMenuArray: QKApplication.bkgMenuArray
    bkgPathArray: QKApplication.bkg01PathArray
    micEqBack: "qrc:/images/back.svg"
    voiceChangerBack: "qrc:/images/back.svg"
    gameFxSettingsBack: "qrc:/images/back.svg"
    monitorEqBack: "qrc:/images/back.svg"
    chatSpaceBack: "qrc:/images/back.svg"
    gameFxEqBack: "qrc:/images/back.svg"
    micEqBackArray: ["qrc:/images/back.svg"]
    voiceChangerBackArray: ["qrc:/images/back.svg"]
    gameFxSettingsBackArray: ["qrc:/images/back.svg"]
    gameFxEqBackArray: ["qrc:/images/back.svg"]
    chatSpaceBackArray: ["qrc:/images/back.svg"]
    scaleMenuArray: ["100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"]
    scaleArray: [1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0]

    velmorLogoX: 128
    velmorLogoY: 127
    velmorLogoWidth: 368
    velmorLogoHeight: 45
    velmorVerX: 128
    velmorVerY: 408
    velmorVerSpacing: 7
    logoFilePath: "qrc:/images/logo_QK10.svg"
    logoX: 176
    logoY: 488
    logoWidth: 209
    logoHeight: 27
    versionX: 408
    versionY: 476
    versionSpacing: 0
    home_gameFx_visible: true
    home_voiceFx_visible: true
    home_gameFx_title_X: 842
    home_gameFx_title_Y: 80
    home_gameFx_preset1Btn_X: 832
    home_gameFx_preset1Btn_Y: 114
    home_gameFx_preset2Btn_Y: 180
    home_gameFx_preset3Btn_Y: 248
    home_gameFx_preset1Name_X: 888
    home_gameFx_preset1Name_Y: 126
    home_gameFx_preset2Name_Y: 192
    home_gameFx_preset3Name_Y: 260
    home_gameFx_presetName_Width: 68
    home_voiceFx_title_X: 702
    home_voiceFx_title_Y: home_gameFx_title_Y
    home_voiceFx_Button1_X: 697
    home_voiceFx_Button1_Y: home_gameFx_preset1Btn_Y
    home_voiceFx_Button2_Y: home_gameFx_preset2Btn_Y
    home_voiceFx_Button1Name_X: 751
    home_voiceFx_Button1Name_Y: home_gameFx_preset1Name_Y - 10
    home_voiceFx_Button2Name_Y: home_gameFx_preset2Name_Y
    home_voiceFx_ButtonName_Width: 80
}
