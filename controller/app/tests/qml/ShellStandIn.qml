import QtQuick
import QtQuick.Window
import "qrc:/"
import "qrc:/view"
import "qrc:/view/detail/qkmeter"
import "qrc:/view/shell"

// A main window with the shell's names around the settings store and the
// close sequence: the real pages, settings page, Stream Deck connection and
// meter window, with the shell's own reactions reduced to what the two
// need, and the calls they make on the shell recorded in `calls`.
Window {
    id: shell

    readonly property size designSize: Qt.size(960, 540)
    property bool closed: false
    property bool terminating: false
    property bool checkSetting: false
    property bool toolTipOn: true
    property real scaleSize: 1.0
    property bool busy: false
    property var calls: []
    property string shownBackground: ""

    readonly property alias homeView: homeView
    readonly property alias micSettingView: micSettingView
    readonly property alias micFxView: micFxView
    readonly property alias gameFxView: gameFxView
    readonly property alias headPhoneMonitorView: headPhoneMonitorView
    readonly property alias streamOutputMixerView: streamOutputMixerView
    readonly property alias settingsView: settingsView
    readonly property var pages: [homeView, micSettingView, micFxView, gameFxView, headPhoneMonitorView,
                                  streamOutputMixerView, settingsView]
    readonly property alias qkMeterWindow: qkMeterWindow
    readonly property alias streamDeck: streamDeck
    readonly property alias shellSettings: shellSettings
    readonly property alias closeSequence: closeSequence
    property Item splashView: Item { visible: false }
    property Item firmwareUpdateView: Item { visible: false }
    property QtObject guideButton: QtObject { property bool checked: true }

    width: designSize.width * scaleSize
    height: designSize.height * scaleSize

    function record(call) {
        calls = calls.concat([call])
    }

    function anyPageDirty() {
        return pages.some(page => page.updateButton())
    }

    function anyConfirmationOpen() {
        return pages.some(page => page.confirmationOpened)
    }

    function closeOpenSubScreen() {
        return [micSettingView, micFxView, gameFxView, headPhoneMonitorView].some(page => page.closeSetting())
    }

    function undoPendingEdits() {
        record("undoPendingEdits")
    }

    function storeToDevice() {
        homeView.sendSaveConfig()
    }

    function isPcOutputMuted() {
        return streamDeck.isPcMute()
    }

    function switchMutesOff() {
        record("switchMutesOff")
        streamDeck.offPcMute()
    }

    function closeMeterWindow() {
        record("closeMeterWindow")
    }

    function resetMeterWindow() {
        record("resetMeterWindow")
    }

    function applyScale(factor) {
        scaleSize = factor
    }

    function showBackground(path) {
        shownBackground = path
    }

    onClosing: close => closeSequence.request(close)

    ShellSettings {
        id: shellSettings
        shell: shell
    }

    StreamDeckAssistant {
        id: streamDeck
    }

    Timer {
        interval: 40
        running: true
        repeat: true
        onTriggered: {
            if (shell.closed)
                shell.close()
        }
    }

    Item {
        width: shell.designSize.width
        height: shell.designSize.height
        transform: Scale {
            xScale: shell.scaleSize
            yScale: shell.scaleSize
        }

        HomeView {
            id: homeView
        }
        MicSettingView {
            id: micSettingView
            visible: false
        }
        MicFxView {
            id: micFxView
            visible: false
        }
        GameFxView {
            id: gameFxView
            visible: false
        }
        HeadPhoneMonitorView {
            id: headPhoneMonitorView
            visible: false
        }
        StreamOutputMixerView {
            id: streamOutputMixerView
            visible: false
        }
        SettingsView {
            id: settingsView
            visible: false
        }

        CloseSequence {
            id: closeSequence
            shell: shell
        }
    }

    QKMeterWindow {
        id: qkMeterWindow
    }
}
