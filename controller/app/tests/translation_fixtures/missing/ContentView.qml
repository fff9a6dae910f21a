import QtQuick

// Uses an id the translation files do not hold.
Item {
    property string known: qsTr("15100000")
    property string unknown: qsTr("99999999")
}
