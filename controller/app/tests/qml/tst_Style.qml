import QtQuick
import QtTest
import "qrc:/view/common/style"

// The style singleton as pages bind to it: the QK10's style before any
// device, and the derived colours that follow the settings view's changes
// on the current style while the backup keeps the loaded values.
TestCase {
    name: "Style"

    Component { id: qk10; Model0000Style {} }
    Component { id: qk20; Model0001Style {} }
    Component { id: collab; Model0100Style {} }

    // A group frame and a switch track, bound as the controls bind them.
    Rectangle { id: frame; color: Style.current.functionBackColor }
    Rectangle { id: track; color: Style.current.switchOnBackColor }

    property var loadedCurrent
    property var loadedBackup

    function initTestCase() {
        loadedCurrent = Style.current
        loadedBackup = Style.backup
    }

    function cleanup() {
        Style.current = loadedCurrent
        Style.backup = loadedBackup
    }

    // As the shell loads a style: one instance each, so backup stays as loaded.
    function load(component) {
        Style.current = createTemporaryObject(component, this)
        Style.backup = createTemporaryObject(component, this)
    }

    function test_beforeAnyDeviceTheCurrentStyleIsTheQK10s() {
        compare(Style.current.modelName, "QK10")
        compare(Style.current.collabo, false)
        verify(Qt.colorEqual(Style.current.venderColor, "#00cfff"))
        compare(Style.backup.modelName, "QK10")
        verify(Style.current !== Style.backup)
    }

    function test_labelOpacity_data() {
        return [
            { tag: "QK10", style: qk10, frame: Qt.rgba(0, 0, 0, 0.5) },
            { tag: "QK20", style: qk20, frame: Qt.rgba(0, 0, 0, 0.5) },
            { tag: "collaboration", style: collab, frame: Qt.rgba(78 / 255, 72 / 255, 60 / 255, 0.4) },
        ]
    }

    function test_labelOpacity(data) {
        load(data.style)
        Style.current.labelOpacity = 50
        verify(Qt.colorEqual(Style.current.functionBackColor, data.frame),
               "frame " + Style.current.functionBackColor)
        verify(Qt.colorEqual(frame.color, data.frame), "bound frame " + frame.color)
        compare(Style.backup.labelOpacity, 20)
    }

    function test_venderColorRecoloursItsDerivedKeys_data() {
        return [
            { tag: "QK10", style: qk10, loaded: "#00cfff",
              derived: ["btnOnTextColor", "okMeterColor", "switchOnBackColor", "handleOnColor",
                        "eqFillColor"] },
            { tag: "QK20", style: qk20, loaded: "#00cfff",
              derived: ["btnOnTextColor", "okMeterColor", "switchOnBackColor", "handleOnColor",
                        "eqFillColor"] },
            { tag: "collaboration", style: collab, loaded: "#fff39f",
              derived: ["btnOnTextColor", "handleOnColor", "eqFillColor"] },
        ]
    }

    function test_venderColorRecoloursItsDerivedKeys(data) {
        load(data.style)
        const picked = "#ff8000"
        Style.current.venderColor = picked
        for (const key of data.derived)
            verify(Qt.colorEqual(Style.current[key], picked), key + " " + Style.current[key])
        verify(Qt.colorEqual(Style.backup.venderColor, data.loaded))
        for (const key of data.derived)
            verify(Qt.colorEqual(Style.backup[key], data.loaded), "backup " + key)
    }

    function test_aControlFollowsTheVenderColourOfTheCurrentStyle() {
        load(qk20)
        verify(Qt.colorEqual(track.color, "#00cfff"))
        Style.current.venderColor = "red"
        verify(Qt.colorEqual(track.color, "red"))
        Style.current = Style.backup
        verify(Qt.colorEqual(track.color, "#00cfff"))
    }

    function test_theQK10sMeterOkLevelsFollowDifferently() {
        load(qk10)
        Style.current.venderColor = "red"
        // The large surround meter's normal range follows its low range.
        verify(Qt.colorEqual(Style.current.qkOkMeterColor, "#33b2e5"))
        // The collaboration style's meter colours are its own.
        load(collab)
        Style.current.venderColor = "red"
        verify(Qt.colorEqual(Style.current.okMeterColor, "#f9e573"))
        verify(Qt.colorEqual(Style.current.okStrmMeterColor, "#f9e573"))
    }
}
