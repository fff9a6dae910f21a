import QtQuick

// The controller's main with nothing but an empty window of the main
// window's title and size.
Window {
    width: 960
    height: 540
    visible: true
    color: "#203040"
    title: "Velmor QK Controller"
}
