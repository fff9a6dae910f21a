import QtQuick
import "../../../QKApplication"

// The QK10's collaboration edition: its own palette and artwork over the
// QK10's identity, scales and home page layout. Its group frames keep a
// fixed background whatever labelOpacity says.
Model0000Style {
    collabo: true

    venderColor: "#fff39f"
    tabBackColor: "#282412"
    btnOfTextColor: "#cccccc"
    btnDisableTextColor: "#615C3C"
    btnBackColor: "#4d4d4d"
    btnBorderColor: "#282412"
    lowMeterColor: "#bcb06d"
    okMeterColor: "#f9e573"
    overMeterColor: "#ed1c24"
    ofMeterColor: "#282412"
    qkLowMeterColor: lowMeterColor
    qkOkMeterColor: okMeterColor
    qkOverMeterColor: overMeterColor
    titleBarBackColor: "#6b675c"
    titleBarPresetColor: "#282412"
    switchOnBackColor: "#a5a250"
    switchOfBackColor: "#282412"
    faderBackColor: "#282412"
    textBoxBackColor: "#282412"
    functionBackColor: Qt.rgba(78 / 255, 72 / 255, 60 / 255, 0.4)
    functionBorderColor: "#282412"
    meterfuncBackColor: Qt.rgba(40 / 255, 36 / 255, 18 / 255, 0.4)
    okStrmMeterColor: okMeterColor
    disableStrmMeterColor: "#847f41"
    chatBackColor: "#6b675c"
    handleOnTextColor: "#282412"
    handleOfColor: "#282412"
    handleOfTextColor: "#cccccc"
    eqBackColor: "#6b675c"
    popupBackColor: "#6b675c"
    popupBorderColor: "#282412"
    editMenuOnColor: "#6b675c"
    editMenuOfColor: "#282412"
    qk3dPointHighlightColor: "#f5ff33"
    qk3dPointColor: "#7a801a"
    qk3dBackGradient: Qt.rgba(110 / 255, 20 / 255, 20 / 255, 1)
    versionColor: "#666666"

    bkgMenuArray: QKApplication.bkgClMenuArray
    bkgPathArray: QKApplication.bkgClPathArray
    micEqBack: "qrc:/images/collab_svg/back_SVG/back_2_1.svg"
    voiceChangerBack: "qrc:/images/collab_svg/back_SVG/back_2_1.svg"
    gameFxSettingsBack: "qrc:/images/collab_svg/back_SVG/back_2_1.svg"
    monitorEqBack: "qrc:/images/collab_svg/back_SVG/back_2_1.svg"
    chatSpaceBack: "qrc:/images/collab_svg/back_SVG/back_2_2.svg"
    gameFxEqBack: "qrc:/images/collab_svg/back_SVG/back_2_2.svg"
    micEqBackArray: ["qrc:/images/back.svg", "qrc:/images/collab_svg/back_SVG/back_2_1.svg"]
    voiceChangerBackArray: ["qrc:/images/back.svg", "qrc:/images/collab_svg/back_SVG/back_2_1.svg"]
    gameFxSettingsBackArray: ["qrc:/images/back.svg",
                              "qrc:/images/collab_svg/back_SVG/back_2_1.svg"]
    gameFxEqBackArray: ["qrc:/images/back.svg", "qrc:/images/collab_svg/back_SVG/back_2_2.svg"]
    chatSpaceBackArray: ["qrc:/images/back.svg", "qrc:/images/collab_svg/back_SVG/back_2_3.svg"]

    velmorLogoX: 128
    velmorLogoY: 347
    velmorLogoWidth: 247
    velmorLogoHeight: 34
    velmorVerX: 125
    velmorVerY: 400
    logoX: 128
    logoY: 350
    versionX: 125
    versionY: 400
}
