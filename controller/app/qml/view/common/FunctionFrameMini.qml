import QtQuick

// A narrower titled group frame (266 wide with miniFrame).
GroupFrame {
    property bool miniFrame: false

    width: miniFrame ? 266 : 470
    height: 70
    titleX: 28
    titleY: (height - titleText.height) / 2
}
