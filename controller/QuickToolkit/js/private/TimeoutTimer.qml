import QtQml 2.15

// A one-shot timer that waits to be started.
Timer {
    running: false
    repeat: false
}
