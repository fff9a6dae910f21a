import QtQml 2.15
import QtTest 1.15
import "qrc:/QuickToolkit/timeout.js" as Timeout

// Alone in its file, so this engine has not used the library before.
TestCase {
    name: "TimeoutFirstIds"

    function test_firstIdsAreOneAndTwo() {
        compare(Timeout.setTimeout(function () {}, 0), 1)
        compare(Timeout.setTimeout(function () {}, 0), 2)
        wait(0)
    }
}
