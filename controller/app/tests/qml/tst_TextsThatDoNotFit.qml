import QtQuick
import QtTest
import qktest 1.0

// The rule the texts check applies (QKTestRig.textsThatDoNotFit), on texts
// made to fit or not: each case is one text alone in the scene.
Item {
    id: scene
    width: 400
    height: 200

    Component {
        id: textComponent
        Text {
            // As the application's name texts have them.
            property string toolTipText: ""
            property bool toolTipOn: true
            font.pixelSize: 16
        }
    }

    TestCase {
        name: "TextsThatDoNotFit"
        when: windowShown

        function test_rule_data() {
            const wrap = Text.Wrap
            return [
                { tag: "fits on one line", text: "GAME EFFECT", width: 200, props: {}, found: "" },
                { tag: "elided", text: "VOICE CHANGER", width: 60, props: { elide: Text.ElideRight },
                  found: "elided: \"VOICE CHANGER\"" },
                { tag: "elided with a per cent sign", text: "GAIN 100%2", width: 40,
                  props: { elide: Text.ElideRight }, found: "elided: \"GAIN 100%2\" (40 of " },
                { tag: "elided with its whole text in its tool tip", text: "Immersive", width: 40,
                  props: { elide: Text.ElideMiddle, toolTipText: "Immersive" }, found: "" },
                { tag: "elided while its tool tip is off", text: "Immersive", width: 40,
                  props: { elide: Text.ElideMiddle, toolTipText: "Immersive", toolTipOn: false },
                  found: "elided: \"Immersive\"" },
                { tag: "wrapped between words", text: "Gaming Headphones", width: 110,
                  props: { wrapMode: wrap }, found: "" },
                { tag: "wrapped inside a word", text: "Studio Reference", width: 50,
                  props: { wrapMode: wrap }, found: "wrapped inside a word: \"Studio Reference\"" },
                { tag: "wrapped anywhere", text: "Gaming Headphones", width: 110,
                  props: { wrapMode: Text.WrapAnywhere }, found: "wrapped inside a word" },
                { tag: "Japanese wrapped between its characters",
                  text: "3 つの周波数帯域それぞれの音量レベルを変えて、マイク入力音声の特性を調整します。", width: 200,
                  props: { wrapMode: wrap }, found: "" },
                { tag: "elided but not shown", text: "VOICE CHANGER", width: 60,
                  props: { elide: Text.ElideRight, visible: false }, found: "" },
                { tag: "elided but transparent", text: "VOICE CHANGER", width: 60,
                  props: { elide: Text.ElideRight, opacity: 0 }, found: "" },
            ]
        }

        function test_rule(data) {
            const props = Object.assign({ text: data.text, width: data.width }, data.props)
            const text = createTemporaryObject(textComponent, scene, props)
            waitForRendering(text)
            const found = QKTestRig.textsThatDoNotFit(scene)
            if (data.found === "") {
                compare(found.length, 0, found.join("; "))
            } else {
                compare(found.length, 1, found.join("; "))
                verify(found[0].startsWith(data.found), found[0])
                verify(found[0].endsWith(" at 0,0 " + data.width + "x" + text.height), found[0])
            }
        }
    }
}
