import QtQuick

// An image rendered at 8 times its size with mipmaps, so vector artwork stays
// sharp at every window scale. Qt multiplies a source size by the screen's
// pixel ratio itself; dividing it out keeps 8 pixels per point on every
// screen, where a full-window image would otherwise outgrow the largest
// texture and the memory of the machine.
Image {
    sourceSize.width: width * 8 / Screen.devicePixelRatio
    sourceSize.height: height * 8 / Screen.devicePixelRatio
    mipmap: true
    smooth: true
}
