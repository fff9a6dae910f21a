import QtQuick
import vxframework 1.0
import "qrc:/QKApplication"

// The Stream Deck connection as far as the shell uses it: the model it
// announces, the busy state, the full refresh and the two to-PC mutes.
// The plug-in's server and its actions are not here yet; what would go to
// the plug-in is built as its messages and handed to `messageSent`, and,
// as there, nothing goes out before the plug-in has registered.
Item {
    id: assistant

    // The plug-in has registered.
    property bool isConnected: false
    // 0 none, 1 QK10, 2 QK20, 3 QK10 collaboration, 4 QK20 collaboration.
    property int modelType: 0
    property int pcMuteVoiceVal: 0
    property int pcMuteStreamVal: 0

    signal messageSent(string text)

    function send(message) {
        if (isConnected)
            messageSent(JSON.stringify(message))
    }

    function sendToPcMute(output, value) {
        send({ event: "setSettings", action: "topcmute", payload: { output: output, value: value } })
    }

    function sendModel(m) {
        modelType = m
        send({ event: "setModel", payload: { value: m } })
    }

    function sendBusy(flag) {
        send({ event: "setBusy", isBusy: flag })
    }

    function refresh() {
        send({ event: "connected", payload: { isConnected: true } })
        send({ event: "setModel", payload: { value: modelType } })
        if (modelType === 0)
            return
        sendToPcMute("Voice", pcMuteVoiceVal !== 0)
        sendToPcMute("Streaming", pcMuteStreamVal !== 0)
    }

    function isPcMute() {
        return toPcMuteVoice.value() !== 0 || toPcMuteStreaming.value() !== 0
    }

    function offPcMute() {
        for (const mute of [toPcMuteVoice, toPcMuteStreaming]) {
            if (mute.value() !== 0)
                mute.setValue(0)
        }
    }

    function offPcMuteMessage() {
        sendToPcMute("Voice", false)
        sendToPcMute("Streaming", false)
    }

    VXParameterAccessor {
        id: toPcMuteVoice
        paramID: VXParamID.PARAM_TO_PC_MUTE_VOICE
        channelNo: 0
        onValueChanged: assistant.pcMuteVoiceVal = value()
    }

    VXParameterAccessor {
        id: toPcMuteStreaming
        paramID: VXParamID.PARAM_TO_PC_MUTE_STREAMING
        channelNo: 0
        onValueChanged: assistant.pcMuteStreamVal = value()
    }
}
