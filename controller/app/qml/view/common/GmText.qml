import QtQuick
import vxframework 1.0
import "qrc:/QKApplication"
import "TextFonts.js" as TextFonts

// A text in the application's font, sized by its state (Regular10p ...
// Bold24p). With a parameter it shows the parameter's text form.
Text {
    id: gmText

    enum Type {
        Regular10p,
        Regular12p,
        Regular14p,
        Regular18p,
        Regular21p,
        Bold10p,
        Bold12p,
        Bold14p,
        Bold18p,
        Bold20p,
        Bold24p
    }

    property alias colorText: gmText.color
    // The widest the text may be before what stands beside it (0: no
    // limit); a text that needs more is set smaller to fit it. Only a text
    // given a room takes it as its width.
    property real room: 0
    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo

    // Preset names come from files anyone can hand over: shown as they are,
    // never as markup.
    textFormat: Text.PlainText
    state: TextFonts.defaultState
    states: [
        State { name: "Regular10p" },
        State { name: "Regular12p" },
        State { name: "Regular14p" },
        State { name: "Regular18p" },
        State { name: "Regular21p" },
        State { name: "Bold10p" },
        State { name: "Bold12p" },
        State { name: "Bold14p" },
        State { name: "Bold18p" },
        State { name: "Bold20p" },
        State { name: "Bold24p" }
    ]

    font.family: TextFonts.family(QKApplication.currentLanguage)
    font.pointSize: VXScreen.optimizePointSize(TextFonts.size(state).pointSize, 72)
    font.bold: TextFonts.size(state).bold
    elide: Text.ElideMiddle
    fontSizeMode: room > 0 ? Text.HorizontalFit : Text.FixedSize
    minimumPointSize: 8
    // Without a room the width returns to the text's own.
    onRoomChanged: width = room > 0 ? Qt.binding(() => gmText.room) : undefined

    function showParameter() {
        if (accessor.isActive())
            gmText.text = accessor.value(VXParameterAccessor.STRING)
    }

    VXParameterAccessor {
        id: accessor
        onNotifyParamIDChanged: gmText.showParameter()
        onValueChanged: gmText.showParameter()
    }
}
