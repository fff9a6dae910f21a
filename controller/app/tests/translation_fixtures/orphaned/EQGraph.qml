import QtQuick

// Uses one of its context's three ids; the other two are orphans.
Item {
    property string used: qsTr("15100000")
}
