import QtQuick
import vxframework 1.0
import "qrc:/QKApplication"
import "TextFonts.js" as TextFonts

// A text input in the application's font, sized by its state as GmText is
// (there is no Regular18p).
TextInput {
    id: gmTextInput

    enum Type {
        Regular10p,
        Regular12p,
        Regular14p,
        Regular21p,
        Bold10p,
        Bold12p,
        Bold14p,
        Bold18p,
        Bold20p,
        Bold24p
    }

    state: TextFonts.defaultState
    states: [
        State { name: "Regular10p" },
        State { name: "Regular12p" },
        State { name: "Regular14p" },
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
}
