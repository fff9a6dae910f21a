import QtQuick
import "qrc:/QKApplication"

// An image decoded at the size the window shows it, with mipmaps, so vector
// artwork stays sharp at every window scale: Qt multiplies a source size by
// the screen's pixel ratio itself, and the window's scale comes on top.
// Decoded at a fixed 8 pixels a point instead, the main window's images took
// 929 MB at any scale.
Image {
    sourceSize.width: width * QKApplication.windowScale
    sourceSize.height: height * QKApplication.windowScale
    mipmap: true
    smooth: true
}
