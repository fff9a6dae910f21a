import QtQuick
import vxframework 1.0

// A drop-down list of a parameter's values: entry index and value are the
// same both ways, and a value past the entries shows none.
GmDropdownList {
    id: list

    property alias paramID: accessor.paramID
    property alias channelNo: accessor.channelNo

    // The parameter changed, from the user or from the mixer.
    signal parameterChanged()

    function follow() {
        if (!accessor.isActive())
            return
        const value = accessor.value()
        currentIndex = value >= 0 && value < count ? value : -1
    }

    function initial() {
        accessor.setValue(accessor.initial())
    }

    // After the list's own start at its first entry.
    Component.onCompleted: follow()
    onActivated: index => accessor.setValue(index)

    VXParameterAccessor {
        id: accessor
        channelNo: 0
        onNotifyParamIDChanged: list.follow()
        onValueChanged: {
            list.follow()
            list.parameterChanged()
        }
    }
}
