import QtQuick
import vxframework 1.0
import "qrc:/view/common"

// The QK20's one game effect button, which stands for the mixer's three
// game effect slots: switched on it turns slot A on when no slot is, and
// puts the mixer's current button back to 0; switched off it turns every
// slot off. It shows whether any slot is on, which switches nothing.
GmRoundButton {
    id: button

    // Set while the button shows the slots' state.
    property bool showingSlots: false
    // The slots report their binding while the button is still being made;
    // it reads them once it is complete.
    property bool completed: false

    function anySlotOn() {
        return [slotA, slotB, slotC].some(slot => slot.value() !== 0)
    }

    function showSlots() {
        if (!completed)
            return
        showingSlots = true
        onValue = anySlotOn()
        showingSlots = false
    }

    function switchOn() {
        if (!anySlotOn())
            slotA.setValue(1)
        resetCurrentButton()
    }

    function switchSlotsOff() {
        for (const slot of [slotA, slotB, slotC]) {
            if (slot.value() !== 0)
                slot.setValue(0)
        }
    }

    function resetCurrentButton() {
        currentButton.setValue(0)
    }

    mWidth: 50
    mHeight: 50
    offline: true
    source: "qrc:/images/tab_gamefx.svg"
    imageWidth: 36
    imageHeight: 36
    imageX: 7
    imageY: 7
    // A press that found the button on keeps it on and runs the switch-on
    // rule again; one that found it off switches it on.
    onPressedChanged: {
        if (pressed && onValue && !executed)
            switchOn()
    }
    onOnValueChanged: {
        if (showingSlots)
            return
        if (onValue)
            switchOn()
        else
            switchSlotsOff()
    }
    Component.onCompleted: {
        completed = true
        showSlots()
    }

    VXParameterAccessor {
        id: currentButton
        paramID: VXParamID.PARAM_CURRENT_GAME_EFFECT_BUTTON
        channelNo: 0
    }

    component Slot: VXParameterAccessor {
        channelNo: 0
        onNotifyParamIDChanged: button.showSlots()
        onValueChanged: button.showSlots()
    }

    Slot {
        id: slotA
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFA
    }
    Slot {
        id: slotB
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFB
    }
    Slot {
        id: slotC
        paramID: VXParamID.PARAM_GAME_EFFECT_ONFC
    }
}
