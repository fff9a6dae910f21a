import QtQml 2.15
import QtTest 1.15
import QuickToolkit 1.0

// The native types as QML reaches them through the module.
TestCase {
    name: "Types"

    // Waits for the pool, then lets the event loop deliver the results.
    function settle() {
        testPool.waitForDone()
        for (var pass = 0; pass < 5; ++pass)
            wait(0)
    }

    function test_packedArraysUnpackEndExclusive() {
        var array = NewPackedRealArray.fromArray([0, 1, 2, 3, 4])
        compare(array.length, 5)
        compare(array.unpack(2, 100), [2, 3, 4])
        compare(array.unpack(5, 9), [])
        compare(array.unpack(3, 3), [])
        compare(NewPackedRealArray.fromSize(3).unpack(), [0, 0, 0])
        compare(NewPackedRealArray.fromSize(0).length, 0)
        array.pack([1.5, 2.5])
        compare(array.unpack(), [1.5, 2.5])
    }

    function test_runCallsBackWithTheResultLater() {
        var path = NewPath.fromPath("/")
        var outcome = null
        QuickConcurrent.run(path, "exists()", [], function (error, result) {
            outcome = { error: error, result: result }
        })
        compare(outcome, null, "the result comes later")
        settle()
        verify(outcome !== null)
        compare(outcome.error, null)
        compare(outcome.result, true)
    }

    function test_runOfAMethodWithoutResultFailsAtOnce() {
        var reported = []
        QuickConcurrent.run(NewPath.fromPath("/"), "deleteLater()", [], function () {
            reported = Array.prototype.slice.call(arguments)
        })
        compare(reported, ["Invoke Error"])
    }

    function test_pathsFromUrls() {
        compare(NewPath.fromUrl("qrc:/QuickToolkit/timeout.js").filePath, ":/QuickToolkit/timeout.js")
        verify(NewPath.fromUrl("qrc:/QuickToolkit/timeout.js").exists())
        compare(NewPath.fromPath("/tmp/x/a.tar.gz").parent.filePath, "/tmp/x")
        compare(NewPath.fromPath(":/QuickToolkit/qmldir").readText(), "module QuickToolkit\n")
    }

    function test_screensAreListedPrimaryFirst() {
        verify(QuickApplication.screens.length >= 1)
        compare(QuickApplication.screens[0].name, Qt.application.screens[0].name)
    }
}
