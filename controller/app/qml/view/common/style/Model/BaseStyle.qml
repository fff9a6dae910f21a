import QtQuick

// The keys every model style sets; pages read them as Style.current.<key>.
QtObject {
    property int productID
    property string modelName
    property bool collabo
    // Group frame background opacity, in per cent.
    property real labelOpacity
    // Grey level of the group frame border, 0 to 255.
    property real lineOpacity

    property color venderColor
    property color tabBackColor
    property color btnOnTextColor
    property color btnOfTextColor
    property color btnDisableTextColor
    property color btnBackColor
    property color btnBorderColor
    property color lowMeterColor
    property color okMeterColor
    property color overMeterColor
    property color ofMeterColor
    property color qkLowMeterColor
    property color qkOkMeterColor
    property color qkOverMeterColor
    property color titleBarBackColor
    property color titleBarPresetColor
    property color switchOnBackColor
    property color switchOfBackColor
    property color switchBorderColor
    property color faderBackColor
    property color textBoxBackColor
    property color functionBackColor
    property color functionBorderColor
    property color meterfuncBackColor
    property color okStrmMeterColor
    property color disableStrmMeterColor
    property color chatBackColor
    property color handleOnColor
    property color handleOnTextColor
    property color handleOfColor
    property color handleOfTextColor
    property color eqFillColor
    property color eqBackColor
    property color popupBackColor
    property color popupBorderColor
    property color editMenuOnColor
    property color editMenuOfColor
    property color qk3dPointHighlightColor
    property color qk3dPointColor
    property color qk3dBackGradient
    property color versionColor

    // Background choices: one label each, and 7 paths each (the home page's,
    // then the six other pages').
    property var bkgMenuArray
    property var bkgPathArray
    property string micEqBack
    property string voiceChangerBack
    property string gameFxSettingsBack
    property string monitorEqBack
    property string chatSpaceBack
    property string gameFxEqBack
    // Per background choice, the popup backgrounds.
    property var micEqBackArray
    property var voiceChangerBackArray
    property var gameFxSettingsBackArray
    property var gameFxEqBackArray
    property var chatSpaceBackArray
    property var scaleMenuArray
    property var scaleArray

    // Home page positions in the 960 x 540 design space.
    property real velmorLogoX
    property real velmorLogoY
    property real velmorLogoWidth
    property real velmorLogoHeight
    property real velmorVerX
    property real velmorVerY
    property real velmorVerSpacing
    property string logoFilePath
    property real logoX
    property real logoY
    property real logoWidth
    property real logoHeight
    property real versionX
    property real versionY
    property real versionSpacing
    property bool home_gameFx_visible
    property bool home_voiceFx_visible
    property real home_gameFx_title_X
    property real home_gameFx_title_Y
    property real home_gameFx_preset1Btn_X
    property real home_gameFx_preset1Btn_Y
    property real home_gameFx_preset2Btn_Y
    property real home_gameFx_preset3Btn_Y
    property real home_gameFx_preset1Name_X
    property real home_gameFx_preset1Name_Y
    property real home_gameFx_preset2Name_Y
    property real home_gameFx_preset3Name_Y
    property real home_gameFx_presetName_Width
    property real home_voiceFx_title_X
    property real home_voiceFx_title_Y
    property real home_voiceFx_Button1_X
    property real home_voiceFx_Button1_Y
    property real home_voiceFx_Button2_Y
    property real home_voiceFx_Button1Name_X
    property real home_voiceFx_Button1Name_Y
    property real home_voiceFx_Button2Name_Y
    property real home_voiceFx_ButtonName_Width
}
