import QtQuick
import QtTest
import vxframework 1.0
import vqkapp 1.0
import qktest 1.0
import "qrc:/QKApplication"
import "qrc:/view"
import "qrc:/view/common/style"

// The game effect page on the display over a simulated QK10 and QK20, with
// the shipped presets installed: the slots and the presets they get from
// the mixer's names, choosing in the lists, the editor's save and cancel,
// and the edit list's actions on the page's lists.
Item {
    id: root
    width: 960
    height: 540

    readonly property var slotIds: [VXParamID.PARAM_GAME_EFFECT_ONFA, VXParamID.PARAM_GAME_EFFECT_ONFB,
                                    VXParamID.PARAM_GAME_EFFECT_ONFC]
    readonly property var factoryNames: ["Engage-M", "Engage-C", "Engage-R", "Search", "Dramatic", "Immersive",
                                         "Arena", "Music", "Relax"]

    ParameterModelBridge { id: bridge }

    // What the application holds of the mixer's preset names.
    PresetNameAccessor {
        id: names
        paramID: PresetNameID.PARAM_GAME_EFFECT_NAME
    }

    Component {
        id: pageComponent
        GameFxView {}
    }

    TestCase {
        name: "GameFxView"
        when: windowShown

        property var page: null
        property var style: null

        readonly property var styleOf: ({
            "QK10": "qrc:/view/common/style/Model0000Style.qml",
            "QK20": "qrc:/view/common/style/Model0001Style.qml"
        })

        // The mixer plugged and bound with every slot off, the presets as a
        // first start installs them, and the page made under the model's
        // style and set up as the shell sets it up.
        function showPage(mixer) {
            QKTestRig.clearSettings()
            verify(QKTestRig.installFactoryPresets())
            style = Qt.createComponent(styleOf[mixer]).createObject(root)
            verify(style)
            Style.current = style
            verify(QKTestRig.plug(mixer))
            verify(QKTestRig.waitUntilReady())
            for (const id of slotIds)
                setOnMixer(id, 0)
            page = createTemporaryObject(pageComponent, root)
            verify(page)
            page.settingControllers()
            return page
        }

        function cleanup() {
            mouseMove(root, 950, 530)
            QKTestRig.unplug()
            Style.current = Style.backup
            if (style !== null)
                style.destroy()
            style = null
            page = null
        }

        function child(name) {
            const found = findChild(page, name)
            verify(found, name)
            return found
        }

        function setOnMixer(id, value) {
            if (QKTestRig.parameter(id, 0) === value)
                return
            verify(QKTestRig.turnKnob(id, 0, value))
            tryVerify(() => QKTestRig.parameter(id, 0) === value, 5000)
        }

        function clickItem(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function screenshot(name) {
            verify(QKTestRig.saveScreenshot(root, name) !== "")
        }

        function test_theQK20TitleHasNoSlotPrefix() {
            showPage("QK20")
            clickItem(child("gameEffectButton"))
            tryVerify(() => QKTestRig.parameter(slotIds[0], 0) === 1, 5000, "the button switches slot A on")
            tryVerify(() => page.presetTitle !== "", 5000)
            verify(!page.presetTitle.includes(" : "), page.presetTitle)
            compare(child("presetTitle").text, page.currentPresetName)
            screenshot("GameFxView_QK20")
        }

        function test_theQK10TitleNamesTheSlot() {
            showPage("QK10")
            clickItem(child("slotButton2"))
            tryVerify(() => QKTestRig.parameter(slotIds[1], 0) === 1, 5000)
            tryVerify(() => page.presetTitle.startsWith("2 : "), 5000, page.presetTitle)
            screenshot("GameFxView_QK10")
        }
        function test_explore() {
            showPage("QK10")
            const from = QKTestRig.received().length
            clickItem(child("slotButton2"))
            tryVerify(() => page.presetTitle.startsWith("2 : "), 5000, page.presetTitle)
            wait(500)
            const got = QKTestRig.received().slice(from)
            console.log(JSON.stringify(got.map(r => [r.kind, r.id, r.channel, r.value, r.number])))
            const keys = page.venderGrid.getListObjectsOfCurrentSort().map(e => e.key)
            console.log(JSON.stringify(keys), page.presetTitle, page.mixerName(1), page.mixerType(1))
            const from2 = QKTestRig.received().length
            const btn = findChild(findChild(page.venderGrid, "grid").itemAtIndex(4), "presetButton")
            mouseClick(btn)
            wait(1000)
            const got2 = QKTestRig.received().slice(from2)
            console.log(JSON.stringify(got2.map(r => [r.kind, r.id, r.channel, r.value, r.number])))
            console.log(page.presetTitle, page.mixerName(1), page.mixerType(1))
        }
    }
}
