.pragma library

// Browser-style timers for QML, one state per JavaScript engine.

var _nextId = 0
var _timers = {}
var _timerCreator = Qt.createComponent("private/TimeoutTimer.qml")

function setTimeout(callback, timeout) {
    var id = _nextId + 1
    _nextId = id
    var timer = _timerCreator.createObject(null, { interval: timeout })
    timer.triggered.connect(function () {
        try {
            callback()
        } catch (error) {
            console.warn(error)
        }
        timer.destroy()
        delete _timers[id]
    })
    timer.running = true
    _timers[id] = timer
    return id
}

function clearTimeout(timerId) {
    if (!Object.prototype.hasOwnProperty.call(_timers, timerId))
        return
    var timer = _timers[timerId]
    timer.stop()
    timer.destroy()
    delete _timers[timerId]
}

function wait(ms) {
    return new Promise(function (resolve) {
        setTimeout(resolve, ms)
    })
}
