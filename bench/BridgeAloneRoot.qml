import QtQuick
import vqkapp 1.0

// The shell's window with its bridge and no page: what a bind costs without
// the accessors of the pages.
Window {
    width: 960
    height: 540
    visible: true
    color: "black"
    title: "Velmor QK Controller"

    ParameterModelBridge {
    }
}
