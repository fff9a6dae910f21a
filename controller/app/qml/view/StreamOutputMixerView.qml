import QtQuick
import vxframework 1.0

// Menu page 5 until its controls exist: the title, the area's changed-mark,
// the stream monitor the shell switches off on quitting, and the meter
// redraw.
ContentView {
    name: "STREAMING OUTPUT MIXER"
    markParamID: VXParamID.PARAM_DIRTY_FLAG_STREAMING

    function updateMeter() {}

    function monitorOff() {
        monitor.setValue(0)
    }

    function closeConfirmation() {
        closeMessage()
    }

    VXParameterAccessor {
        id: monitor
        paramID: VXParamID.PARAM_STREAMING_MONITOR
        channelNo: 0
    }
}
