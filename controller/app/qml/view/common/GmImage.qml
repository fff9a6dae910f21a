import QtQuick

// An image rendered at 8 times its size with mipmaps, so vector artwork stays
// sharp at every window scale.
Image {
    sourceSize.width: width * 8
    sourceSize.height: height * 8
    mipmap: true
    smooth: true
}
