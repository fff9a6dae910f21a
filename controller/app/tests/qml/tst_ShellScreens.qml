import QtQuick
import QtTest
import vxframework 1.0
import qktest 1.0
import "qrc:/QKApplication"

// The real shell as a user sees it start: the splash, then, with no mixer,
// the not-connected view fading in, and the home page once a mixer is
// plugged; each drawn on the X server and saved.
ShellTestCase {
    name: "ShellScreens"

    function isBlack(color) {
        return color.r < 0.05 && color.g < 0.05 && color.b < 0.05
    }

    function test_theSplashThenTheNotConnectedViewThenTheHomePage() {
        const splash = shell.splashView
        verify(splash.visible)
        verify(!shell.homeView.visible, "no home page under the splash")
        tryCompare(splash, "opacity", 1, 5000)
        verify(QKTestRig.saveScreenshot(shell, "shell_splash") !== "")

        const view = shell.notConnectedView
        verify(!shell.store.homeGuide)
        tryVerify(() => !splash.visible, 10000, "the splash ends")
        verify(shell.store.homeGuide, "the home page's first visit began with the splash's end")
        tryVerify(() => view.visible, 1000, "no mixer: the not-connected view fades in")
        tryCompare(view, "opacity", 1, 10000)
        // The last frame of the fade reaches the X server a little later.
        tryVerify(() => isBlack(QKTestRig.serverPixel(shell, 10, 10)), 5000, "black")
        const grey = () => {
            const box = QKTestRig.serverPixel(shell, 280, 284)
            return Math.abs(box.r - 0x80 / 255) < 0.05 && Math.abs(box.g - 0x80 / 255) < 0.05
        }
        tryVerify(grey, 5000, "the grey box at (276, 280)")
        verify(QKTestRig.saveScreenshot(shell, "shell_not_connected") !== "")

        connect("QK20")
        verify(!shell.guideButton.checked, "the not-connected view switched the guide off")
        verify(shell.homeView.visible)
        verify(!view.visible)
        compare(String(shell.backgroundImage.source), "qrc:/images/QK20_back.svg")
        tryVerify(() => !isBlack(QKTestRig.serverPixel(shell, 480, 530)), 5000, "the background is drawn")
        wait(600)
        verify(QKTestRig.saveScreenshot(shell, "shell_home") !== "")
    }
}
