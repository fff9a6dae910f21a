import QtQuick
import QtTest
import qktest 1.0
import "qrc:/view"

// The start-up splash on the display: it fades in over half a second, shows
// the maker's logo on black and ends its single two-second timer.
Item {
    id: page
    width: 960
    height: 540

    Component {
        id: splashComponent
        SplashView {}
    }

    TestCase {
        name: "SplashView"
        when: windowShown

        function isBlack(color) {
            return color.r < 0.05 && color.g < 0.05 && color.b < 0.05
        }

        function logoShown(splash) {
            for (let x = 300; x < 662; x += 6) {
                if (!isBlack(QKTestRig.serverPixel(splash, x, 230 + 79 / 2)))
                    return true
            }
            return false
        }

        function test_fadesInShowsTheLogoAndTimesOutOnce() {
            const createdAt = Date.now()
            const splash = createTemporaryObject(splashComponent, page)
            const triggered = createTemporaryObject(signalSpy, page, { target: splash.timerOn })
            verify(splash.opacity < 1, "still fading in")
            verify(splash.timerOn.running)
            compare(splash.timerOn.interval, 2000)
            verify(!splash.timerOn.repeat)
            verify(!splash.completed)

            tryCompare(splash, "opacity", 1, 5000)
            verify(Date.now() - createdAt >= 450, "the fade-in takes half a second")
            tryVerify(() => isBlack(QKTestRig.serverPixel(splash, 10, 10))
                      && isBlack(QKTestRig.serverPixel(splash, 950, 530)), 5000, "black around the logo")
            tryVerify(() => logoShown(splash), 5000, "the logo is drawn across the middle of its place")
            verify(QKTestRig.saveScreenshot(splash, "splash") !== "")

            triggered.wait(10000)
            verify(Date.now() - createdAt >= 1950, "the timer ends after two seconds")
            verify(!splash.timerOn.running)
            wait(300)
            compare(triggered.count, 1, "single shot")
        }
    }

    Component {
        id: signalSpy
        SignalSpy { signalName: "triggered" }
    }
}
