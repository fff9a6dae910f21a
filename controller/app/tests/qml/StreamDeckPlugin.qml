import QtQuick
import QtTest
import QtWebSockets

// The Stream Deck plug-in's side of the connection: a WebSocket client of
// the assistant's server on the local host, keeping every message it
// receives, parsed, in `messages`.
WebSocket {
    id: plugin

    property var messages: []

    function open(assistant) {
        url = "ws://127.0.0.1:" + assistant.server.port
        active = true
    }

    function sendJson(message) {
        sendTextMessage(JSON.stringify(message))
    }

    // The messages received since the last take, and no more kept.
    function take() {
        const taken = messages
        messages = []
        return taken
    }

    onTextMessageReceived: message => messages = messages.concat([JSON.parse(message)])
}
