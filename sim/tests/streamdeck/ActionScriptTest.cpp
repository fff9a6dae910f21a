// Script lines into plug-in messages, and the line-numbered errors that stop
// a malformed script before anything is sent.

#include <MakerConfig.h>
#include <gtest/gtest.h>
#include <sim/streamdeck/ActionScript.h>
#include <sim/streamdeck/StreamDeckMessages.h>

#include <QJsonDocument>
#include <string>

namespace sim::streamdeck {
namespace {

// Invalid text gives an empty object, not an error, so a typing mistake in a literal shows only as
// a failed comparison.
QJsonObject json(const char* text) {
  return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Compared as text, which also fixes the compact form without spaces. QJsonObject keeps its keys
// sorted, so event comes before payload.
TEST(StreamDeckMessages, ActionIdsCarryTheMakersPrefix) {
  EXPECT_EQ(actionId("micfxonoff"),
            QString::fromLatin1(model_config::kMakerPrefix) + QStringLiteral(".qk.micfxonoff"));
  EXPECT_EQ(toText(registerDevice(true)),
            QStringLiteral("{\"event\":\"registerDevice\",\"payload\":{\"isConnected\":true}}"));
}

// The expected messages mostly come from the same builders the rest of the code can call, so a
// script line and a direct call must give the same JSON.
struct LineCase {
  const char* line;
  QJsonObject message;
};

class ScriptLines : public testing::TestWithParam<LineCase> {};

TEST_P(ScriptLines, ALineIsOneMessage) {
  const ParsedScript script = parseScript({QString::fromUtf8(GetParam().line)});
  ASSERT_TRUE(script.error.isEmpty()) << script.error.toStdString();
  ASSERT_EQ(script.steps.size(), 1u);
  EXPECT_EQ(script.steps[0].kind, ScriptStep::Kind::Send);
  EXPECT_EQ(script.steps[0].message, GetParam().message);
}

// Besides the plain forms, these cover blanks before the event and several blanks before the
// payload. A line that starts with a brace is taken whole as the message, so its event name is not
// checked against the known ones.
INSTANTIATE_TEST_SUITE_P(
    Compact, ScriptLines,
    testing::Values(LineCase{"registerPlugin", registerPlugin()},
                    LineCase{"  registerDevice {\"isConnected\": false}", registerDevice(false)},
                    LineCase{"getSettings mainout", actionMessage("getSettings", "mainout")},
                    LineCase{
                        "buttonDown micfxonoff {\"effect\": \"Echo\"}",
                        actionMessage("buttonDown", "micfxonoff", json("{\"effect\": \"Echo\"}"))},
                    LineCase{"dialRotate micmonvolenc   {\"ticks\": -3}",
                             actionMessage("dialRotate", "micmonvolenc", json("{\"ticks\": -3}"))},
                    // Sent as it is, whatever it says.
                    LineCase{"{\"event\": \"somethingElse\", \"x\": [1]}",
                             json("{\"event\": \"somethingElse\", \"x\": [1]}")}));

// Six lines give three steps: the comment, the empty line and the line of blanks leave nothing
// behind, and the pause keeps its place between the two button messages.
TEST(ActionScript, CommentsAndBlankLinesAreSkippedAndPausesKept) {
  const ParsedScript script =
      parseScript({"# hold echo", "", "buttonDown micfxonoff {\"effect\": \"Echo\"}", "pause 300",
                   "   ", "buttonUp micfxonoff {\"effect\": \"Echo\"}"});
  ASSERT_TRUE(script.error.isEmpty()) << script.error.toStdString();
  ASSERT_EQ(script.steps.size(), 3u);
  EXPECT_EQ(script.steps[0].message.value("event").toString(), "buttonDown");
  EXPECT_EQ(script.steps[1].kind, ScriptStep::Kind::Pause);
  EXPECT_EQ(script.steps[1].pauseMs, 300);
  EXPECT_EQ(script.steps[2].message.value("event").toString(), "buttonUp");
}

struct ErrorCase {
  const char* line;
  const char* error;
};

class ScriptErrors : public testing::TestWithParam<ErrorCase> {};

// All or nothing: the valid first line yields no step either, so a caller cannot send half a
// script. Comment lines count towards the number, which makes the bad line number 3.
TEST_P(ScriptErrors, AMalformedLineStopsTheScriptWithItsNumber) {
  // The bad line comes after a good one and a comment: its own number is told.
  const ParsedScript script =
      parseScript({"registerPlugin", "# next", QString::fromUtf8(GetParam().line)});
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(script.error.toStdString(), std::string("line 3: ") + GetParam().error);
}

// A payload must be an object, so the valid array [1, 2] gets the same error as cut-off JSON. In
// buttonUp {...} the brace stands where the name belongs, so the name is reported as missing. The
// pause cases lie just outside the range on both sides, and 1.5 shows that only whole milliseconds
// are taken.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ScriptErrors,
    testing::Values(ErrorCase{"buttonDown micfxonoff {\"effect\": ",
                              "the payload is not a JSON object"},
                    ErrorCase{"buttonDown micfxonoff [1, 2]", "the payload is not a JSON object"},
                    ErrorCase{"buttonPress micfxonoff", "unknown event \"buttonPress\""},
                    ErrorCase{"buttonUp", "buttonUp needs an action name"},
                    ErrorCase{"buttonUp {\"effect\": \"SE\"}", "buttonUp needs an action name"},
                    ErrorCase{"registerPlugin now", "registerPlugin takes nothing more"},
                    ErrorCase{"registerDevice", "registerDevice needs a JSON object payload"},
                    ErrorCase{"{\"event\": \"registerPlugin\"", "not a JSON object"},
                    ErrorCase{"pause", "pause needs milliseconds from 0 to 600000"},
                    ErrorCase{"pause -1", "pause needs milliseconds from 0 to 600000"},
                    ErrorCase{"pause 600001", "pause needs milliseconds from 0 to 600000"},
                    ErrorCase{"pause 1.5", "pause needs milliseconds from 0 to 600000"}));

}  // namespace
}  // namespace sim::streamdeck
