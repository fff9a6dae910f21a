import QtQuick
import vxframework 1.0
import "qrc:/view/common"
import "qrc:/view/common/style"

// The QK10's effect switches on the home page, placed by the style's
// home_voiceFx_* and home_gameFx_* keys: voice changer 1, the second button
// (the SE button while FUNC2 assigns it, else voice changer 2) and the three
// game effect slots with the names of their presets.
Item {
    id: panel

    property string presetA: ""
    property string presetB: ""
    property string presetC: ""
    property color presetNameColor: "#b3b3b3"
    property bool toolTipOn: true
    // The second button is the SE button while FUNC2 is not 0.
    property bool secondIsSe: false

    width: 960
    height: 540

    function bindSecondButton() {
        secondIsSe = func2.value() !== 0
        secondButton.onRelease = secondIsSe
        secondButton.paramID = secondIsSe ? VXParamID.PARAM_SE_ONF : VXParamID.PARAM_PRESET_VOICE_ONF2
    }

    Component.onCompleted: bindSecondButton()

    VXParameterAccessor {
        id: func2
        paramID: VXParamID.PARAM_MIC_EFFECT_BUTTON_FUNC2
        channelNo: 0
        onNotifyParamIDChanged: panel.bindSecondButton()
        onValueChanged: panel.bindSecondButton()
    }

    // A name that does not fit shows whole in its tool tip.
    component EffectName: GmToolTipText {
        state: "Bold14p"
        toolTipOn: panel.toolTipOn
        toolTipText: truncated ? text : ""
    }
    // Two lines at most; a line too long wraps and the second line is cut.
    // Bold 12 point in the style's 80 pixels: "CHANGER 2" in bold 14 is
    // wider than the room before the game effect buttons in the Chinese font.
    component ButtonName: EffectName {
        state: "Bold12p"
        color: "#b3b3b3"
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Item {
        objectName: "micEffectArea"
        anchors.fill: parent
        visible: Style.current.home_voiceFx_visible

        GmText {
            x: Style.current.home_voiceFx_title_X
            y: Style.current.home_voiceFx_title_Y
            state: "Bold14p"
            color: "white"
            text: "MIC EFFECT"
        }

        GmRoundButton {
            objectName: "voiceChanger1Button"
            x: Style.current.home_voiceFx_Button1_X
            y: Style.current.home_voiceFx_Button1_Y
            mWidth: 50
            mHeight: 50
            paramID: VXParamID.PARAM_PRESET_VOICE_ONF1
            channelNo: 0
            source: "qrc:/images/icon_presetvoice1.svg"
            imageWidth: 31
            imageHeight: 23
            imageX: 10
            imageY: 14
        }
        ButtonName {
            objectName: "voiceChanger1Name"
            x: Style.current.home_voiceFx_Button1Name_X
            y: Style.current.home_voiceFx_Button1Name_Y
            width: Style.current.home_voiceFx_ButtonName_Width
            text: "VOICE\nCHANGER 1"
        }

        GmRoundButton {
            id: secondButton
            objectName: "secondButton"
            x: Style.current.home_voiceFx_Button1_X
            y: Style.current.home_voiceFx_Button2_Y
            mWidth: 50
            mHeight: 50
            channelNo: 0
            source: "qrc:/images/icon_presetvoice2.svg"
            imageWidth: 24
            imageHeight: 24
        }
        ButtonName {
            objectName: "secondName"
            x: Style.current.home_voiceFx_Button1Name_X
            y: Style.current.home_voiceFx_Button2Name_Y - (panel.secondIsSe ? 0 : 6)
            width: Style.current.home_voiceFx_ButtonName_Width
            text: panel.secondIsSe ? "SE" : "VOICE\nCHANGER 2"
        }
    }

    Item {
        objectName: "gameEffectArea"
        anchors.fill: parent
        visible: Style.current.home_gameFx_visible

        GmText {
            x: Style.current.home_gameFx_title_X
            y: Style.current.home_gameFx_title_Y
            state: "Bold14p"
            color: "white"
            text: "GAME EFFECT"
        }

        Repeater {
            model: [
                { name: "1", parameter: VXParamID.PARAM_GAME_EFFECT_ONFA,
                  buttonY: Style.current.home_gameFx_preset1Btn_Y, nameY: Style.current.home_gameFx_preset1Name_Y },
                { name: "2", parameter: VXParamID.PARAM_GAME_EFFECT_ONFB,
                  buttonY: Style.current.home_gameFx_preset2Btn_Y, nameY: Style.current.home_gameFx_preset2Name_Y },
                { name: "3", parameter: VXParamID.PARAM_GAME_EFFECT_ONFC,
                  buttonY: Style.current.home_gameFx_preset3Btn_Y, nameY: Style.current.home_gameFx_preset3Name_Y }
            ]
            delegate: Item {
                required property var modelData
                required property int index
                anchors.fill: parent

                GmRoundButton {
                    objectName: "gameEffectButton" + parent.modelData.name
                    x: Style.current.home_gameFx_preset1Btn_X
                    y: parent.modelData.buttonY
                    mWidth: 50
                    mHeight: 50
                    text: parent.modelData.name
                    paramID: parent.modelData.parameter
                    channelNo: 0
                }
                EffectName {
                    objectName: "gameEffectName" + parent.modelData.name
                    x: Style.current.home_gameFx_preset1Name_X
                    y: parent.modelData.nameY
                    width: Style.current.home_gameFx_presetName_Width
                    color: panel.presetNameColor
                    text: [panel.presetA, panel.presetB, panel.presetC][parent.index]
                }
            }
        }
    }
}
