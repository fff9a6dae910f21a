import QtQuick

// Uses, and lists for translation elsewhere, ids the translation files do
// not hold.
Item {
    property string known: qsTr("15100000")
    property string listed: QT_TR_NOOP("99999998")
    property string unknown: qsTr("99999999")
}
