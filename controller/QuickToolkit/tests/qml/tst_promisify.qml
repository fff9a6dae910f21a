import QtQml 2.15
import QtTest 1.15
import "qrc:/QuickToolkit/promisify.js" as Promisify
import "qrc:/QuickToolkit/timeout.js" as Timeout

TestCase {
    name: "Promisify"

    function settle() {
        for (var pass = 0; pass < 5; ++pass)
            wait(0)
    }

    // How the promise of a call ended: { resolved, value } or null.
    function outcomeOf(promise) {
        var outcome = { settled: false }
        promise.then(function (value) {
            outcome.settled = true
            outcome.resolved = true
            outcome.value = value
        }, function (reason) {
            outcome.settled = true
            outcome.resolved = false
            outcome.value = reason
        })
        return outcome
    }

    function test_callbackArguments_data() {
        return [
            { tag: "one value", args: [null, 5], resolved: true, value: 5 },
            { tag: "two values", args: [null, 1, 2], resolved: true, value: [1, 2] },
            { tag: "no value", args: [null], resolved: true, value: [] },
            { tag: "an error", args: ["bad input"], resolved: false, value: "bad input" },
            { tag: "zero is no error", args: [0, 7], resolved: true, value: 7 },
            { tag: "undefined is no error", args: [undefined, "x"], resolved: true, value: "x" },
        ]
    }

    function test_callbackArguments(data) {
        var reporting = Promisify.promisify(function (callback) {
            callback.apply(null, data.args)
        })
        var outcome = outcomeOf(reporting())
        verify(!outcome.settled, "a promise settles later")
        settle()
        verify(outcome.settled)
        compare(outcome.resolved, data.resolved)
        compare(outcome.value, data.value)
    }

    function test_theWrapperPassesItsThisAndArgumentsFirst() {
        var holder = {
            base: 10,
            add: function (a, b, callback) { callback(null, this.base + a + b) }
        }
        holder.addAsync = Promisify.promisify(holder.add)
        var outcome = outcomeOf(holder.addAsync(1, 2))
        settle()
        compare(outcome.value, 13)
    }

    function test_aCallbackCalledLaterResolvesThen() {
        var later = Promisify.promisify(function (callback) {
            Timeout.setTimeout(function () { callback(null, "late") }, 0)
        })
        var outcome = outcomeOf(later())
        settle()
        compare(outcome.value, "late")
    }

    function test_aSynchronousThrowRejects() {
        var throwing = Promisify.promisify(function () { throw "thrown" })
        var outcome = outcomeOf(throwing())
        settle()
        compare(outcome.resolved, false)
        compare(outcome.value, "thrown")
    }

    function test_aNonFunctionIsRefusedAtOnce_data() {
        return [{ tag: "number", value: 5 }, { tag: "null", value: null },
                { tag: "object", value: {} }, { tag: "text", value: "f" }]
    }

    function test_aNonFunctionIsRefusedAtOnce(data) {
        var error = null
        try {
            Promisify.promisify(data.value)
        } catch (e) {
            error = e
        }
        verify(error instanceof TypeError)
        compare(error.message, "Argument to promisify must be a function")
    }
}
