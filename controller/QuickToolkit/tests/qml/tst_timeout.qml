import QtQml 2.15
import QtTest 1.15
import "qrc:/QuickToolkit/timeout.js" as Timeout

// Zero delays only: they fire on the next pass of the event loop, so no
// test waits for time to pass.
TestCase {
    name: "Timeout"

    function settle() {
        for (var pass = 0; pass < 5; ++pass)
            wait(0)
    }

    function test_callbackRunsOnceLaterWithoutArguments() {
        var calls = []
        Timeout.setTimeout(function () { calls.push(arguments.length) }, 0)
        compare(calls.length, 0, "never synchronously")
        settle()
        compare(calls, [0])
        settle()
        compare(calls, [0], "once")
    }

    function test_idsCountUpAndAreNeverReused() {
        var first = Timeout.setTimeout(function () {}, 0)
        var second = Timeout.setTimeout(function () {}, 0)
        compare(second, first + 1)
        settle()
        compare(Timeout.setTimeout(function () {}, 0), second + 1)
        settle()
    }

    function test_timersOfOneDelayFireInTheOrderTheyWereSet() {
        var order = []
        Timeout.setTimeout(function () { order.push("a") }, 0)
        Timeout.setTimeout(function () { order.push("b") }, 0)
        Timeout.setTimeout(function () { order.push("c") }, 0)
        settle()
        compare(order, ["a", "b", "c"])
    }

    function test_clearTimeoutCancelsAPendingCallback() {
        var calls = 0
        var kept = 0
        var id = Timeout.setTimeout(function () { ++calls }, 0)
        Timeout.setTimeout(function () { ++kept }, 0)
        Timeout.clearTimeout(id)
        settle()
        compare(calls, 0)
        compare(kept, 1)
    }

    function test_clearTimeoutIgnoresFinishedAndUnknownIds() {
        var calls = 0
        var id = Timeout.setTimeout(function () { ++calls }, 0)
        settle()
        Timeout.clearTimeout(id)
        Timeout.clearTimeout(id + 1000)
        Timeout.clearTimeout("toString")
        Timeout.clearTimeout(undefined)
        compare(calls, 1)
    }

    function test_aThrowingCallbackIsLoggedAndTheTimerStillGoes() {
        ignoreWarning(new RegExp("boom"))
        var after = 0
        var id = Timeout.setTimeout(function () { throw new Error("boom") }, 0)
        settle()
        Timeout.clearTimeout(id)
        Timeout.setTimeout(function () { ++after }, 0)
        settle()
        compare(after, 1)
    }

    function test_waitResolvesWithoutValueAfterTheCurrentTurn() {
        var outcome = null
        Timeout.wait(0).then(function (value) {
            outcome = { value: value, count: arguments.length }
        })
        compare(outcome, null, "never synchronously")
        settle()
        verify(outcome !== null)
        compare(outcome.value, undefined)
    }
}
