// The plug-in's messages against the real shell over simulated QK10 and QK20
// mixers, row by row: what the connection answers and what the mixer
// receives.

#include <PlatformClock/PlatformClock.h>
#include <StreamDeckServer.h>
#include <sim/streamdeck/StreamDeckMessages.h>

#include <QJsonArray>
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "StreamDeckRig.h"

namespace apptest {
namespace {

using sim::mixer::HostRequestKind;
using sim::streamdeck::StreamDeckClient;
using P = ParameterID;

// QML timers run out on the animation driver's 16 ms frames of virtual time.
constexpr int kFrameMs = 16;

// A knob value that stands for the parameter's maximum.
constexpr int kMax = INT_MIN;

// A parameter and its value on channel 0, used both for what is turned on the mixer and for what
// the mixer is told. Only the first use may hold kMax, which play() resolves; in a row's written
// list it would be compared as the plain number and never match.
struct Setting {
  ParameterID::ID id;
  int value;
};

// Lets whole lists of writes be compared with EXPECT_EQ, where order and repeats count.
bool operator==(const Setting& a, const Setting& b) {
  return a.id == b.id && a.value == b.value;
}

// GoogleTest calls this for a failed comparison, so the lists show parameter numbers and values
// instead of raw bytes.
void PrintTo(const Setting& s, std::ostream* out) {
  *out << "{" << int(s.id) << ", " << s.value << "}";
}

// One exchange, carried out and judged by StreamDeck::play(). The rows of a model run one after
// another on the same shell and mixer, so a row has to set each value its outcome depends on and
// must not count on the state the row before it left.
struct Row {
  const char* name;
  std::vector<Setting> mixer;           // turned on the mixer first
  // Run after the mixer's values have settled in the shell and before anything is counted, to give
  // shared properties such as the current game preset a known value.
  std::vector<const char*> shared;      // statements run in the shell first
  // Either a short form, as "buttonUp mxmononoff" or "pause 200", or the JSON text of a whole
  // message, which lets a row leave out the action or give it a wrong type.
  std::vector<const char*> lines;       // the plug-in's script
  // An empty list is a demand as well: the plug-in must then be told nothing at all.
  std::vector<const char*> answers;     // what comes back, in order
  // Compared exactly, but only with parameter writes to channel 0. A preset's data sent to the
  // mixer in another kind of request does not show up here.
  std::vector<Setting> written;         // what the mixer receives, in order
  // Undoes what the shared statements set for good. The row of the busy application needs it: with
  // blockAllCommand left true, the rows after it would get no answers.
  std::vector<const char*> after = {};  // statements run once the row is done
  // Judged on the game effect keys' answers alone: a preset's data can move
  // other values, whose mirrors are not the row's.
  bool gameAnswersOnly = false;
};

// On/off keys and the momentary ones, levels and the keys that change nothing.
const std::vector<Row> kCommonRows = {
    {"inputfxonoff toggles the gate on",
     {{P::PARAM_MIC_GATE_ONF, 0}},
     {},
     {R"(buttonUp inputfxonoff {"effect": "Gate"})"},
     {R"({"event": "setSettings", "action": "inputfxonoff", "payload": {"effect": "Gate", "value": true}})"},
     {{P::PARAM_MIC_GATE_ONF, 1}}},
    {"inputfxonoff toggles the limiter off",
     {{P::PARAM_MIC_LIMITER_ONF, 1}},
     {},
     {R"(buttonUp inputfxonoff {"effect": "Limiter"})"},
     {R"({"event": "setSettings", "action": "inputfxonoff", "payload": {"effect": "Limiter", "value": false}})"},
     {{P::PARAM_MIC_LIMITER_ONF, 0}}},
    {"inputfxonoff tells the compressor and ignores its press",
     {{P::PARAM_MIC_COMP_ONF, 1}},
     {},
     {R"(getSettings inputfxonoff {"effect": "Comp"})",
      R"(buttonDown inputfxonoff {"effect": "Comp"})"},
     {R"({"event": "setSettings", "action": "inputfxonoff", "payload": {"effect": "Comp", "value": true}})"},
     {}},
    {"hpmonfxonoff toggles the monitor EQ",
     {{P::PARAM_MONITOR_EQ_ONF, 0}},
     {},
     {"buttonUp hpmonfxonoff"},
     {R"({"event": "setSettings", "action": "hpmonfxonoff", "payload": {"value": true}})"},
     {{P::PARAM_MONITOR_EQ_ONF, 1}}},
    {"mxchmuteonoff toggles the game stream mute",
     {{P::PARAM_STREAMING_GAME_MUTE, 0}},
     {},
     {R"(buttonUp mxchmuteonoff {"channel": "Game"})"},
     {R"({"event": "setSettings", "action": "mxchmuteonoff", "payload": {"channel": "Game", "value": true}})"},
     {{P::PARAM_STREAMING_GAME_MUTE, 1}}},
    {"mxchfxonoff toggles the voice stream effect and has none for the mic",
     {{P::PARAM_STREAMING_VOICE_FX, 0}},
     {},
     {R"(buttonUp mxchfxonoff {"channel": "Voice"})", R"(buttonUp mxchfxonoff {"channel": "Mic"})"},
     {R"({"event": "setSettings", "action": "mxchfxonoff", "payload": {"channel": "Voice", "value": true}})"},
     {{P::PARAM_STREAMING_VOICE_FX, 1}}},
    {"mxmononoff toggles the stream monitor",
     {{P::PARAM_STREAMING_MONITOR, 1}},
     {},
     {"buttonUp mxmononoff", "getSettings mxmononoff"},
     {R"({"event": "setSettings", "action": "mxmononoff", "payload": {"value": false}})",
      R"({"event": "setSettings", "action": "mxmononoff", "payload": {"value": false}})"},
     {{P::PARAM_STREAMING_MONITOR, 0}}},
    {"settingsled toggles the brightness low and high",
     {{P::PARAM_LED_BRIGHTNESS, 1}},
     {},
     {"buttonUp settingsled", "buttonUp settingsled"},
     {R"({"event": "setSettings", "action": "settingsled", "payload": {"value": "Low"}})",
      R"({"event": "setSettings", "action": "settingsled", "payload": {"value": "High"}})"},
     {{P::PARAM_LED_BRIGHTNESS, 0}, {P::PARAM_LED_BRIGHTNESS, 1}}},
    {"topcmute toggles the streaming mute and tells the voice one",
     {{P::PARAM_TO_PC_MUTE_STREAMING, 0}, {P::PARAM_TO_PC_MUTE_VOICE, 1}},
     {},
     {R"(buttonUp topcmute {"output": "Streaming"})", R"(getSettings topcmute {"output": "Voice"})",
      R"(buttonUp topcmute {"output": "Line"})"},
     {R"({"event": "setSettings", "action": "topcmute", "payload": {"output": "Streaming", "value": true}})",
      R"({"event": "setSettings", "action": "topcmute", "payload": {"output": "Voice", "value": true}})"},
     {{P::PARAM_TO_PC_MUTE_STREAMING, 1}}},
    {"mainout switches to the speaker and tells its volume",
     {{P::PARAM_MONITOR_SELECT, 0}, {P::PARAM_MONITOR_SP_VOLUME, 64}},
     {},
     {"buttonDown mainout"},
     {R"({"event": "setSettings", "action": "mainout", "payload": {"output": "Speaker"}})",
      R"({"event": "setSettings", "action": "mainoutvolenc", "payload": {"output": "Speaker", "valtxt": "* dB", "value": 50}})"},
     {{P::PARAM_MONITOR_SELECT, 1}}},
    {"mainoutvol ignores an output it does not know",
     {{P::PARAM_MONITOR_SELECT, 1}},
     {},
     {R"(buttonDown mainoutvol {"output": "Line", "value": "Up"})"},
     {},
     {}},
    {"a speaker volume at its maximum stays there on Up",
     {{P::PARAM_MONITOR_SELECT, 1}, {P::PARAM_MONITOR_SP_VOLUME, kMax}},
     {},
     {R"(buttonDown mainoutvol {"output": "Speaker", "value": "Up"})",
      R"(dialRotate mainoutvolenc {"output": "Speaker", "ticks": 5})"},
     {},
     {}},
    {"a stream level at its maximum stays there on Up",
     {{P::PARAM_STREAMING_MIC_LEVEL, kMax}},
     {},
     {R"(buttonDown mxchvol {"channel": "Mic", "value": "Up"})"},
     {},
     {}},
    {"inputfxlevel lowers the gate by one and tells the raw value",
     {{P::PARAM_MIC_GATE_LEVEL, 40}},
     {},
     {R"(buttonDown inputfxlevel {"effect": "Gate", "value": "Down"})"},
     {R"({"event": "setSettings", "action": "inputfxlevelenc", "payload": {"effect": "Gate", "valtxt": "39", "value": 39}})"},
     {{P::PARAM_MIC_GATE_LEVEL, 39}}},
    {"inputfxlevelenc turns the compressor by its ticks",
     {{P::PARAM_MIC_COMP_LEVEL, 10}},
     {},
     {R"(dialRotate inputfxlevelenc {"effect": "Comp", "ticks": 3})"},
     {R"({"event": "setSettings", "action": "inputfxlevelenc", "payload": {"effect": "Comp", "valtxt": "13", "value": 13}})"},
     {{P::PARAM_MIC_COMP_LEVEL, 13}}},
    {"mxchvolenc tells the stream level as a share of its range",
     {{P::PARAM_STREAMING_VOICE_LEVEL, 60}},
     {},
     {R"(dialRotate mxchvolenc {"channel": "Voice", "ticks": 4})"},
     {R"({"event": "setSettings", "action": "mxchvolenc", "payload": {"channel": "Voice", "valtxt": "* dB", "value": 50}})"},
     {{P::PARAM_STREAMING_VOICE_LEVEL, 64}}},
    {"micmonvolenc ignores 0 ticks and ticks that are no number",
     {{P::PARAM_MIC_MONITOR_LEVEL, 100}},
     {},
     {R"(dialRotate micmonvolenc {"ticks": 0})", R"(dialRotate micmonvolenc {"ticks": "2"})",
      R"(dialRotate micmonvolenc {})"},
     {},
     {}},
    {"micmonvol lowers the microphone monitor by one",
     {{P::PARAM_MIC_MONITOR_LEVEL, 100}},
     {},
     {R"(buttonDown micmonvol {"value": "Down"})"},
     {R"({"event": "setSettings", "action": "micmonvolenc", "payload": {"valtxt": "* dB", "value": 78}})"},
     {{P::PARAM_MIC_MONITOR_LEVEL, 99}}},
    {"voice changer 1 pressed while off stays on",
     {{P::PARAM_PRESET_VOICE_ONF1, 0}},
     {},
     {R"(buttonDown micfxonoff {"effect": "Voice Changer 1"})",
      R"(buttonUp micfxonoff {"effect": "Voice Changer 1"})"},
     {R"({"event": "setSettings", "action": "micfxonoff", "payload": {"effect": "Voice Changer 1", "value": true}})"},
     {{P::PARAM_PRESET_VOICE_ONF1, 1}}},
    {"voice changer 1 pressed while on goes off at release",
     {{P::PARAM_PRESET_VOICE_ONF1, 1}},
     {},
     {R"(buttonDown micfxonoff {"effect": "Voice Changer 1"})",
      R"(buttonUp micfxonoff {"effect": "Voice Changer 1"})"},
     {R"({"event": "setSettings", "action": "micfxonoff", "payload": {"effect": "Voice Changer 1", "value": false}})"},
     {{P::PARAM_PRESET_VOICE_ONF1, 0}}},
    {"SE is on while held",
     {{P::PARAM_SE_ONF, 0}},
     {},
     {R"(buttonDown micfxonoff {"effect": "SE"})", "pause 200",
      R"(buttonUp micfxonoff {"effect": "SE"})"},
     {R"({"event": "setSettings", "action": "micfxonoff", "payload": {"effect": "SE", "value": true}})",
      R"({"event": "setSettings", "action": "micfxonoff", "payload": {"effect": "SE", "value": false}})"},
     {{P::PARAM_SE_ONF, 1}, {P::PARAM_SE_ONF, 0}}},
    {"the panel mute pressed while off stays on",
     {{P::PARAM_MIC_MUTE_ONF, 0}},
     {},
     {"buttonDown panelmicmute", "buttonUp panelmicmute"},
     {R"({"event": "setSettings", "action": "panelmicmute", "payload": {"value": true}})"},
     {{P::PARAM_MIC_MUTE_ONF, 1}}},
    {"the panel mute pressed while on goes off at release",
     {{P::PARAM_MIC_MUTE_ONF, 1}},
     {},
     {"buttonDown panelmicmute", "buttonUp panelmicmute"},
     {R"({"event": "setSettings", "action": "panelmicmute", "payload": {"value": false}})"},
     {{P::PARAM_MIC_MUTE_ONF, 0}}},
    {"game effect 1 pressed while on goes off at release and the selection is Off",
     {{P::PARAM_GAME_EFFECT_ONFA, 1},
      {P::PARAM_GAME_EFFECT_ONFB, 0},
      {P::PARAM_GAME_EFFECT_ONFC, 0}},
     {},
     {R"(buttonDown gamefxonoff {"effect": "Game Effect 1"})",
      R"(buttonUp gamefxonoff {"effect": "Game Effect 1"})"},
     {R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Off"}})"},
     {{P::PARAM_GAME_EFFECT_ONFA, 0}}},
    {"a game preset pressed with every effect off goes to game effect 1",
     {{P::PARAM_GAME_EFFECT_ONFA, 0},
      {P::PARAM_GAME_EFFECT_ONFB, 0},
      {P::PARAM_GAME_EFFECT_ONFC, 0}},
     {},
     {R"(buttonDown gamefxpreset {"preset": "Arena"})",
      R"(buttonUp gamefxpreset {"preset": "Arena"})"},
     {R"({"event": "setSettings", "action": "gamefxpreset", "payload": {"effect": "Game Effect 1", "preset": "Arena"}})",
      R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Game Effect 1"}})"},
     {{P::PARAM_GAME_EFFECT_ONFA, 1}},
     {},
     true},
    {"the busy application ignores every message",
     {{P::PARAM_MIC_GATE_ONF, 0}},
     {"QKApplication.blockAllCommand = true"},
     {R"(buttonUp inputfxonoff {"effect": "Gate"})", "registerPlugin",
      R"(getSettings inputfxonoff {"effect": "Gate"})"},
     {},
     {},
     {"QKApplication.blockAllCommand = false"}},
    {"unknown actions, events, names and keys are ignored",
     {{P::PARAM_MONITOR_SELECT, 0}, {P::PARAM_MIC_GATE_ONF, 0}},
     {},
     {"buttonUp nosuchaction", "buttonUp constructor", "buttonUp __proto__", "getSettings toString",
      R"(buttonUp inputfxonoff {"effect": "Reverb"})",
      R"(buttonUp mxchmuteonoff {"channel": "Line"})", "buttonUp mainout",
      R"(buttonUp inputfxonoff {"effects": "Gate"})",
      R"({"event": "buttonDown", "action": "mainout", "payload": {}})",
      R"({"event": "keyDown", "payload": {}})", R"({"action": "mainout"})", "{}",
      R"({"event": "buttonUp", "action": 5, "payload": {"effect": "Gate"}})"},
     {},
     {}},
};

// Game effect 2 switched on from its key: the page tells the slot's preset,
// which differs by model (the answer given).
Row gameEffect2Row(const char* presetAnswer) {
  // Two equal selection answers are wanted, one for the slot going on and one for the closing
  // getSettings. The release adds neither an answer nor a write, since the effect was off when the
  // key was pressed.
  return {
      "game effect 2 pressed while off stays on and tells its preset",
      {{P::PARAM_GAME_EFFECT_ONFA, 0},
       {P::PARAM_GAME_EFFECT_ONFB, 0},
       {P::PARAM_GAME_EFFECT_ONFC, 0}},
      {},
      {R"(buttonDown gamefxonoff {"effect": "Game Effect 2"})",
       R"(buttonUp gamefxonoff {"effect": "Game Effect 2"})", "getSettings gamefxonoff"},
      {presetAnswer,
       R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Game Effect 2"}})",
       R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Game Effect 2"}})"},
      {{P::PARAM_GAME_EFFECT_ONFB, 1}}};
}

// The game preset keys' rules of each model (the mixer keeps one game effect
// on at most) over the game effect page, which tells a slot's preset as the
// slot goes on and the new preset of the block it loads one into; and the
// knob links the QK10 does not have.
const std::vector<Row> kQK10Rows = {
    {"voice changer 2 takes the second button from SE and toggles",
     {{P::PARAM_MIC_EFFECT_BUTTON_FUNC2, 1}, {P::PARAM_PRESET_VOICE_ONF2, 0}},
     {},
     {R"(buttonDown micfxonoff {"effect": "Voice Changer 2"})",
      R"(buttonUp micfxonoff {"effect": "Voice Changer 2"})"},
     {R"({"event": "setSettings", "action": "micfxonoff", "payload": {"effect": "Voice Changer 2", "value": true}})"},
     {{P::PARAM_MIC_EFFECT_BUTTON_FUNC2, 0}, {P::PARAM_PRESET_VOICE_ONF2, 1}}},
    {"mxchknoblink sends and changes nothing",
     {{P::PARAM_STREAMING_MIC_LINK, 0}},
     {},
     {R"(buttonUp mxchknoblink {"channel": "Mic"})",
      R"(getSettings mxchknoblink {"channel": "Mic"})"},
     {},
     {}},
    gameEffect2Row(
        R"({"event": "setSettings", "action": "gamefxpreset", "payload": {"effect": "Game Effect 2", "preset": "Search"}})"),
    {"another game preset with B on switches B off and A on",
     {{P::PARAM_GAME_EFFECT_ONFA, 0},
      {P::PARAM_GAME_EFFECT_ONFB, 1},
      {P::PARAM_GAME_EFFECT_ONFC, 0}},
     {R"(QKApplication.gameFxCurrentPreset = "Arena")"},
     {R"(buttonUp gamefxpreset {"preset": "Music"})"},
     {R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Off"}})",
      R"({"event": "setSettings", "action": "gamefxpreset", "payload": {"effect": "Game Effect 1", "preset": "Arena"}})",
      R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Game Effect 1"}})",
      R"({"event": "setSettings", "action": "gamefxpreset", "payload": {"effect": "Game Effect 1", "preset": "Music"}})"},
     {{P::PARAM_GAME_EFFECT_ONFB, 0}, {P::PARAM_GAME_EFFECT_ONFA, 1}}},
    {"the same game preset with only A on switches A off",
     {{P::PARAM_GAME_EFFECT_ONFA, 1},
      {P::PARAM_GAME_EFFECT_ONFB, 0},
      {P::PARAM_GAME_EFFECT_ONFC, 0}},
     {R"(QKApplication.gameFxCurrentPreset = "Arena")"},
     {R"(buttonUp gamefxpreset {"preset": "Arena"})"},
     {R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Off"}})"},
     {{P::PARAM_GAME_EFFECT_ONFA, 0}}},
    {"the same game preset as B's with A off switches A on",
     {{P::PARAM_GAME_EFFECT_ONFA, 0},
      {P::PARAM_GAME_EFFECT_ONFB, 1},
      {P::PARAM_GAME_EFFECT_ONFC, 0}},
     {R"(QKApplication.gameFxCurrentPreset = "Arena")"},
     {R"(buttonUp gamefxpreset {"preset": "Arena"})"},
     {R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Game Effect 1"}})"},
     {{P::PARAM_GAME_EFFECT_ONFA, 1}}},
};

// Here the knob link key works, a different preset is loaded while A stays on, with no parameter
// written, and the current preset's key switches off whichever effect is on, C in the row. On the
// QK10, the current preset's key with B on and A off switches A on instead.
const std::vector<Row> kQK20Rows = {
    {"mxchknoblink toggles the voice link",
     {{P::PARAM_STREAMING_VOICE_LINK, 1}},
     {},
     {R"(buttonUp mxchknoblink {"channel": "Voice"})"},
     {R"({"event": "setSettings", "action": "mxchknoblink", "payload": {"channel": "Voice", "value": false}})"},
     {{P::PARAM_STREAMING_VOICE_LINK, 0}}},
    gameEffect2Row(
        R"({"event": "setSettings", "action": "gamefxpreset", "payload": {"effect": "Game Effect 2", "preset": "Immersive"}})"),
    {"another game preset becomes current on A",
     {{P::PARAM_GAME_EFFECT_ONFA, 1},
      {P::PARAM_GAME_EFFECT_ONFB, 0},
      {P::PARAM_GAME_EFFECT_ONFC, 0}},
     {R"(QKApplication.gameFxCurrentPreset = "Arena")"},
     {R"(buttonUp gamefxpreset {"preset": "Music"})"},
     {R"({"event": "setSettings", "action": "gamefxpreset", "payload": {"effect": "Game Effect 1", "preset": "Music"}})"},
     {},
     {},
     true},
    {"the same game preset switches the effect that is on off",
     {{P::PARAM_GAME_EFFECT_ONFA, 0},
      {P::PARAM_GAME_EFFECT_ONFB, 0},
      {P::PARAM_GAME_EFFECT_ONFC, 1}},
     {R"(QKApplication.gameFxCurrentPreset = "Arena")"},
     {R"(buttonUp gamefxpreset {"preset": "Arena"})"},
     {R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Off"}})"},
     {{P::PARAM_GAME_EFFECT_ONFC, 0}}},
};

// Reduces raw traffic to the writes the rows speak of, in the order they were sent. Other kinds of
// request and writes to other channels are dropped, so a test that needs those cannot use this.
std::vector<Setting> writesIn(const bulktest::Bytes& bytes) {
  std::vector<Setting> writes;
  for (const sim::mixer::HostRequest& request : requestsIn(bytes))
    if (request.kind == HostRequestKind::SetParameter && request.channel == 0)
      writes.push_back({ParameterID::ID(request.id), request.value});
  return writes;
}

// Holds the one mixer and the one client that play() and writesSince() work on. A test has to fill
// both first, through registered() or by its own calls.
class StreamDeck : public StreamDeckTest {
 protected:
  // The plug-in registered with the shell over the model's mixer; what the
  // registration answered.
  QList<QJsonObject> registered(const std::string& model) {
    // The mixer comes first, because a registration answers with the mixer's values only when
    // there is one; without it just two messages come back.
    mixer_ = startConnected(model);
    client_ = connectClient();
    // A failed connection shows only as an empty list and a null client_, so callers check client_
    // before they go on.
    return client_ != nullptr ? exchange(client_, {"registerPlugin"}) : QList<QJsonObject>{};
  }

  // Brings the mixer and the shell to the row's starting state, drops the answers that causes,
  // plays the script, then compares the answers and the writes. The fatal checks all stand before
  // the shared statements: a row that stops early has changed nothing that its after list would
  // have to undo.
  void play(const Row& row) {
    // All rows share one test, so without the name a failure would not tell which row it belongs
    // to.
    SCOPED_TRACE(row.name);
    for (const Setting& setting : row.mixer) {
      // The table cannot know the maximum, so the marker is replaced here, while the shell runs,
      // by what hostMax() gives for the parameter.
      const int value = setting.value == kMax ? hostMax(setting.id) : setting.value;
      // A failed assertion leaves play() only; the caller's loop goes on with the next row.
      ASSERT_TRUE(mixer_.mixer->turnKnob(uint16_t(setting.id), 0, value));
    }
    // The mirrors of the changes are not the row's.
    runFor(300 * kMs);
    // The shell must have taken over the turned values before the script starts. A toggle key acts
    // on the value the shell holds, so a stale one would send the opposite of what the row wants.
    for (const Setting& setting : row.mixer)
      ASSERT_EQ(hostValue(setting.id), setting.value == kMax ? hostMax(setting.id) : setting.value);
    for (const char* statement : row.shared) evaluate(QString::fromUtf8(statement));
    // The result is dropped on purpose: these are the answers caused by the set-up, and they would
    // otherwise stand in front of the row's own.
    sync(client_);
    // Taken after the set-up, so that what the shell sent to the mixer until now does not count as
    // the row's writes.
    const size_t before = mixer_.side->joined().size();
    QStringList lines;
    for (const char* line : row.lines) lines.append(QString::fromUtf8(line));
    QList<QJsonObject> answers = exchange(client_, lines);
    // Answers that come only after the script, such as those that follow a change in the mixer,
    // get 300 ms of virtual time and are appended in order.
    runFor(300 * kMs);
    answers += sync(client_);
    if (row.gameAnswersOnly)
      answers.removeIf([](const QJsonObject& answer) {
        // The leading dot ties the match to the start of the action's own name, so it keeps
        // gamefxpreset and gamefxonoff. Only the received answers are filtered: a row with this
        // flag must not want any others.
        return !answer.value("action").toString().contains(QLatin1String(".gamefx"));
      });
    QList<QJsonObject> wanted;
    for (const char* answer : row.answers) wanted.append(expected(answer));
    // Not fatal, so a row with wrong answers still has its writes compared and its after
    // statements run.
    EXPECT_TRUE(matches(wanted, answers)) << "answers:\n"
                                          << textOf(answers).toStdString() << "\nwanted:\n"
                                          << textOf(wanted).toStdString();
    // Compared in full even for a row with gameAnswersOnly, which loosens the answers alone.
    EXPECT_EQ(writesSince(before), row.written);
    for (const char* statement : row.after) evaluate(QString::fromUtf8(statement));
    // Timers the row started run out.
    runFor(1500 * kMs);
    // Takes away whatever the after statements and late timers told the plug-in, so the next row
    // starts with nothing waiting.
    sync(client_);
  }

  // What the mixer was told to set since it had received the bytes.
  std::vector<Setting> writesSince(size_t before) const {
    // The joined bytes are everything since the mixer was plugged in, and they only grow. The
    // offset has to be a size read earlier from this same mixer, so that the tail starts where a
    // new request does.
    const bulktest::Bytes all = mixer_.side->joined();
    return writesIn(bulktest::Bytes(all.begin() + std::ptrdiff_t(before), all.end()));
  }

  // Replaced by each start; an offset read from one mixer's traffic means nothing for another's.
  devicetest::PluggedMixer mixer_;
  StreamDeckClient* client_ = nullptr;
};

class StreamDeckRows : public StreamDeck,
                       public testing::WithParamInterface<devicetest::MixerModel> {};

// Plays the common rows first and then the model's own, all in a single test on one connection,
// which spares a start of the shell for each row.
TEST_P(StreamDeckRows, EveryRowAnswersAndWritesAsTheKeysSay) {
  registered(GetParam().name);
  ASSERT_NE(client_, nullptr);
  // A copy, since the common table is constant and shared by both models' runs.
  std::vector<Row> rows = kCommonRows;
  // Every model name but QK10 gets the QK20's rows, so a third model would need its own choice
  // here.
  const std::vector<Row>& own = std::string(GetParam().name) == "QK10" ? kQK10Rows : kQK20Rows;
  rows.insert(rows.end(), own.begin(), own.end());
  for (const Row& row : rows) play(row);
}

INSTANTIATE_TEST_SUITE_P(StreamDeck, StreamDeckRows, testing::ValuesIn(devicetest::kBothModels),
                         devicetest::modelName);

// Echo held for a time: how long after the release it goes off.
struct EchoCase {
  const char* name;
  // Counted from just before the press is sent, so it includes the time the exchange of the press
  // takes.
  int heldMs;
  // 0 means that the effect is already off once the release has been exchanged; any other value is
  // the delay to wait for.
  int offAfterReleaseMs;
};

void PrintTo(const EchoCase& c, std::ostream* out) {
  *out << c.name;
}

class StreamDeckEcho : public StreamDeck, public testing::WithParamInterface<EchoCase> {};

// Covers both sides of the one-second rule. Held for 300 ms, Echo goes off 1000 ms after the
// release, so the delay is a full second from the release and not the 700 ms that were left. Held
// for 1500 ms, it goes off with the release.
TEST_P(StreamDeckEcho, EchoIsOnFromThePressForAtLeastASecond) {
  const EchoCase& c = GetParam();
  registered("QK20");
  ASSERT_NE(client_, nullptr);
  // Starts from off, so that the press is a change and the first write must be a 1.
  ASSERT_TRUE(mixer_.mixer->turnKnob(P::PARAM_ECHO_ONF, 0, 0));
  runFor(300 * kMs);
  sync(client_);
  const size_t before = mixer_.side->joined().size();
  // Read before the exchange: virtual time may pass while the press is answered, and that belongs
  // to the hold.
  const uint64_t down = platform::clock::nowNanos();
  exchange(client_, {R"(buttonDown micfxonoff {"effect": "Echo"})"});
  EXPECT_EQ(hostValue(P::PARAM_ECHO_ONF), 1);
  // Waits for a moment and not for a length of time. The limit is one millisecond more than the
  // whole hold, so the moment is reached before the limit, for instance 1500 ms within 1501.
  runUntil([&] { return platform::clock::nowNanos() >= down + uint64_t(c.heldMs) * kMs; },
           uint64_t(c.heldMs + 1) * kMs);
  // Still on after the whole hold: in the 1500 ms case this shows that a second gone by does not
  // switch Echo off under a finger that is still down.
  EXPECT_EQ(hostValue(P::PARAM_ECHO_ONF), 1);
  exchange(client_, {R"(buttonUp micfxonoff {"effect": "Echo"})"});
  // Read after the release was exchanged, so the time that took is missing from the measured
  // delay, which may come out a little short.
  const uint64_t up = platform::clock::nowNanos();
  if (c.offAfterReleaseMs == 0) {
    EXPECT_EQ(hostValue(P::PARAM_ECHO_ONF), 0);
  } else {
    EXPECT_EQ(hostValue(P::PARAM_ECHO_ONF), 1);
    // The limit only has to lie well past the 1000 ms expected; the exact time is judged from the
    // two bounds below.
    ASSERT_TRUE(runUntil([&] { return hostValue(P::PARAM_ECHO_ONF) == 0; }, 3000 * kMs));
    const uint64_t offMs = (platform::clock::nowNanos() - up) / kMs;
    // The connection's timer runs out on an animation frame.
    EXPECT_GE(offMs, uint64_t(c.offAfterReleaseMs) - kFrameMs);
    // For a delay of 1000 ms the two bounds accept 984 to 1016 ms, one frame to either side.
    EXPECT_LE(offMs, uint64_t(c.offAfterReleaseMs + kFrameMs));
  }
  runFor(300 * kMs);
  // Exactly one write on and one off: a timer that fired again or a release sent twice would add a
  // third entry.
  EXPECT_EQ(writesSince(before),
            (std::vector<Setting>{{P::PARAM_ECHO_ONF, 1}, {P::PARAM_ECHO_ONF, 0}}));
}

INSTANTIATE_TEST_SUITE_P(StreamDeck, StreamDeckEcho,
                         testing::Values(EchoCase{"heldFor300Ms", 300, 1000},
                                         EchoCase{"heldFor1500Ms", 1500, 0}),
                         [](const testing::TestParamInfo<EchoCase>& info) {
                           return std::string(info.param.name);
                         });

// The shell answers a single client at a time, and any message moves that role to its sender. The
// test asks the same question from two clients in turn, and each time checks that the other one
// hears nothing.
TEST_F(StreamDeck, TheClientThatSpokeLastIsTheOneAnswered) {
  registered("QK20");
  ASSERT_NE(client_, nullptr);
  // Connected but deliberately not registered, to show that a connection alone does not take the
  // answers away from the first.
  StreamDeckClient* second = connectClient();
  ASSERT_NE(second, nullptr);
  const QJsonObject output = expected(
      R"({"event": "setSettings", "action": "mainout", "payload": {"output": "Headphone"}})");
  // Fixes the output at the headphone, so that both clients' questions have one known answer.
  ASSERT_TRUE(mixer_.mixer->turnKnob(P::PARAM_MONITOR_SELECT, 0, 0));
  runFor(300 * kMs);
  // Clears what the change of output told the first client, which would otherwise be mixed with
  // its answer.
  sync(client_);
  // Only connected, the second is not spoken to yet.
  EXPECT_EQ(exchange(client_, {"getSettings mainout"}), QList<QJsonObject>{output});
  EXPECT_TRUE(sync(second).isEmpty());
  // Kept only to be compared with the later value; the object behind it is not used.
  const QObject* first = assistant()->property("wsClient").value<QObject*>();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(exchange(second, {"getSettings mainout"}), QList<QJsonObject>{output});
  EXPECT_TRUE(sync(client_).isEmpty());
  // The question from the second client was enough to move the property; it never sent a
  // registration.
  EXPECT_NE(assistant()->property("wsClient").value<QObject*>(), first);
  // A change on the mixer goes to the second alone.
  ASSERT_TRUE(
      mixer_.mixer->turnKnob(P::PARAM_MIC_GATE_ONF, 0, 1 - hostValue(P::PARAM_MIC_GATE_ONF)));
  runFor(300 * kMs);
  // The gate was turned to one minus its present value, 0 to 1 or 1 to 0, so there is one real
  // change and one message is due for it.
  EXPECT_EQ(sync(second).size(), 1);
  EXPECT_TRUE(sync(client_).isEmpty());
}

// Registrations sent at once are refreshed for at most once a turn, each
// refresh whole and in order, and another plug-in is answered meanwhile.
TEST_F(StreamDeck, AFloodOfRegistrationsCostsAFewRefreshesAndHoldsNobodyUp) {
  constexpr int kFlood = 2000;
  // The answer to a single registration serves as the pattern for every refresh the flood brings.
  const QList<QJsonObject> refresh = registered("QK20");
  ASSERT_NE(client_, nullptr);
  // More than the two messages that come back without a mixer, so the pattern is known to contain
  // the mixer's state.
  ASSERT_GT(refresh.size(), 2);
  StreamDeckClient* other = connectClient();
  ASSERT_NE(other, nullptr);
  const QString registration = QStringLiteral(R"({"event":"registerPlugin"})");
  // A question sent behind the flood as its end mark: its answer can come only after the
  // registrations before it have been dealt with.
  const QString last =
      textOf(expected(R"({"event": "getSettings", "action": "mainout", "payload": {}})"));
  // All texts are sent in one step, with the second client's question last, so that it has the
  // whole flood ahead of it.
  onMainAdvancing([&] {
    for (int k = 0; k < kFlood; ++k) client_->sendText(registration);
    client_->sendText(last);
    other->sendText(last);
  });
  // Looks at the newest text alone. The closing quote in the pattern keeps mainoutvol and
  // mainoutvolenc from being taken for mainout.
  const auto answered = [](StreamDeckClient* client) {
    return !client->received().isEmpty() &&
           client->received().last().contains(QLatin1String(".mainout\""));
  };
  // Each refresh also tells mainout, and arrives over several reads: the
  // flood is answered once whole refreshes stand before that answer.
  const auto floodAnswered = [&] {
    // One answer to the end mark plus whole refreshes. With a refresh of 50 messages, 101 received
    // is the end, while a count of 30 whose last is the refresh's own mainout is not, since 29 is
    // no multiple of 50.
    return answered(client_) && (client_->received().size() - 1) % refresh.size() == 0;
  };
  ASSERT_TRUE(pumpUntil([&] { return floodAnswered() && answered(other); }));
  // The second client gets its one answer and no part of the refreshes, which belong to the client
  // that registered.
  EXPECT_EQ(other->received().size(), 1);
  const QList<QJsonObject> flooded = answersSince(client_);
  const qsizetype refreshes = (flooded.size() - 1) / refresh.size();
  // The division before it rounds down, so this is what catches a refresh that was cut short.
  EXPECT_EQ(flooded.size(), refreshes * refresh.size() + 1);
  EXPECT_GE(refreshes, 1);
  // Twice the number of full turns the flood fills, which leaves room for turns that take fewer
  // messages. At 100 messages a turn, 2000 registrations could cost 40 refreshes at most.
  EXPECT_LE(refreshes, 2 * kFlood / StreamDeckServer::kMessagesPerTurn);
  // Leaves out the last message, the answer to the end mark. The remainder starts the pattern
  // again after each refresh, so a message out of place or two refreshes mixed together fail at
  // the first position that differs.
  for (qsizetype k = 0; k + 1 < flooded.size(); ++k)
    ASSERT_TRUE(matches(refresh[k % refresh.size()], flooded[k])) << k;
}

TEST_F(StreamDeck, ADeviceReportTellsTheSharedStateAndWhetherThePlugInIsSpokenTo) {
  registered("QK20");
  ASSERT_NE(client_, nullptr);
  // Once a report says that no device is connected, even a direct question stays unanswered. It is
  // asked in the same exchange, so the report has to take effect at once.
  EXPECT_TRUE(
      exchange(client_, {R"(registerDevice {"isConnected": false})", "getSettings settingsled"})
          .isEmpty());
  EXPECT_FALSE(evaluate("QKApplication.streamDeckConnected").toBool());
  // The report lands in two places, the shared QML state and the assistant's own property, and
  // both have to follow it.
  EXPECT_FALSE(assistant()->property("isConnected").toBool());
  // The same question now brings exactly one answer, and the report itself brings none, so no new
  // registration is needed to be spoken to again.
  EXPECT_EQ(
      exchange(client_, {R"(registerDevice {"isConnected": true})", "getSettings settingsled"})
          .size(),
      1);
  EXPECT_TRUE(evaluate("QKApplication.streamDeckConnected").toBool());
}

TEST_F(StreamDeck, TextsThatAreNoJsonObjectAreDropped) {
  registered("QK20");
  ASSERT_NE(client_, nullptr);
  // Nothing is turned on the mixer here, so any write found after this point would come from one
  // of the texts.
  const size_t before = mixer_.side->joined().size();
  // Covers text that is not JSON, nothing at all, valid JSON of every other kind, an object cut
  // off before its end, and an object whose payload is an array. Two of them contain the word
  // registerPlugin, which must not count as a registration.
  for (const char* text : {"not json", "", "[1, 2]", "\"registerPlugin\"", "42", "null",
                           "{\"event\": \"registerPlugin\"",
                           "{\"event\": \"buttonUp\", \"action\": "
                           "\"x\", \"payload\": [1]}"}) {
    // Goes out through exchangeText() as it stands, because exchange() takes script lines and
    // these are not.
    EXPECT_TRUE(exchangeText(client_, QString::fromUtf8(text)).isEmpty()) << text;
  }
  runFor(300 * kMs);
  EXPECT_TRUE(writesSince(before).empty());
  // The parser is still there.
  EXPECT_EQ(exchange(client_, {"getSettings settingsled"}).size(), 1);
}

// The registration with a mixer: everything, in the order the plug-in's keys
// are told it, from the shared lists and presets and the mixer's values.
class StreamDeckRefresh : public StreamDeck,
                          public testing::WithParamInterface<devicetest::MixerModel> {
 protected:
  // Builds a wanted message from values read at run time, where a fixed JSON string as in the rows
  // would not do.
  QJsonObject settings(const char* action, const QJsonObject& payload) {
    return {{"event", "setSettings"},
            {"action", sim::streamdeck::actionId(action)},
            {"payload", payload}};
  }
  // Tells the value the shell holds, so the test need not set each switch. With an empty name the
  // key is left out altogether, and the key given is ignored, as for the monitor EQ.
  QJsonObject onOff(const char* action, const char* key, const char* name, ParameterID::ID id) {
    QJsonObject payload{{"value", hostValue(id) != 0}};
    if (*name != '\0') payload[key] = name;
    return settings(action, payload);
  }
  // For the levels told as they are: a gate at 37 gives the text "37" and the number 37.
  QJsonObject rawLevel(const char* name, ParameterID::ID id) {
    return settings(
        "inputfxlevelenc",
        {{"effect", name}, {"valtxt", QString::number(hostValue(id))}, {"value", hostValue(id)}});
  }
  QJsonObject shareLevel(const char* action, const char* key, const char* name,
                         ParameterID::ID id) {
    // The share of the maximum in whole percent. With a maximum of 127, a level of 99 is 77.95 and
    // is told as 78. The 100.0 keeps the division from being done in whole numbers.
    QJsonObject payload{{"valtxt", "* dB"}, {"value", qRound(100.0 * hostValue(id) / hostMax(id))}};
    if (*name != '\0') payload[key] = name;
    return settings(action, payload);
  }
};

// Pins the full answer to a registration, message by message. Values the test fixes appear as
// text, the others are read from the shell, so a change of a mixer default does not break it while
// a change of order does.
TEST_P(StreamDeckRefresh, RegisteringTellsTheListsPresetsStatesAndLevelsInOrder) {
  const bool qk10 = std::string(GetParam().name) == "QK10";
  mixer_ = startConnected(GetParam().name);
  // These three turns settle what is written out below: effect B on gives "Game Effect 2",
  // brightness 1 gives "High", and the gate's level is one unlikely to be there by chance.
  ASSERT_TRUE(mixer_.mixer->turnKnob(P::PARAM_GAME_EFFECT_ONFB, 0, 1));
  ASSERT_TRUE(mixer_.mixer->turnKnob(P::PARAM_LED_BRIGHTNESS, 0, 1));
  ASSERT_TRUE(mixer_.mixer->turnKnob(P::PARAM_MIC_GATE_LEVEL, 0, 37));
  runFor(300 * kMs);
  // Replaces the preset lists and current presets with short known ones, after the mixer's changes
  // have settled and before a client connects, so none of this is told as a change of its own.
  evaluate(R"(QKApplication.micSettingsPresetList = [{key: "Headset Mic."}, {key: "Custom"}];
              QKApplication.micFxVoicePresetList = [{key: "Radio voice"}, {key: "Custom 1"}, {key: "Custom 2"}];
              QKApplication.gameVenderPresetList = [{key: "Arena"}];
              QKApplication.gameUserPresetList = [];
              QKApplication.hpVenderPresetList = [{key: "Headphones"}];
              QKApplication.hpUserPresetList = [{key: "Mine"}];
              QKApplication.micSettingsCurrentPreset = "Headset Mic.";
              QKApplication.micEffectVo1CurrentPreset = "Radio voice";
              QKApplication.gameFxCurrentPreset = "Arena";
              QKApplication.hpMonitorCurrentPreset = "Headphones")");
  client_ = connectClient();
  ASSERT_NE(client_, nullptr);
  const QList<QJsonObject> answers = exchange(client_, {"registerPlugin"});
  // The QK10 is told every voice preset of the list, the QK20 all but "Custom 2".
  const QJsonArray voices = qk10 ? QJsonArray{"Radio voice", "Custom 1", "Custom 2"}
                                 : QJsonArray{"Radio voice", "Custom 1"};
  // The output is not set by the test, so the wanted text follows whichever one the mixer started
  // with.
  const bool speaker = hostValue(P::PARAM_MONITOR_SELECT) != 0;
  // The game list has no "user" entry because that list is empty, while the headphone list has
  // both. The knob links are told on the QK10 too, though its key for them does nothing. The
  // microphone mute comes twice, among the switches and again as the last message.
  QList<QJsonObject> wanted = {
      expected(R"({"event": "connected", "payload": {"isConnected": true}})"),
      {{"event", "setModel"}, {"payload", QJsonObject{{"value", qk10 ? 1 : 2}}}},
      expected(
          R"({"event": "setList", "action": "inputfxpreset", "payload": {"effect": "EQ", "preset": ["Headset Mic.", "Custom"]}})"),
      {{"event", "setList"},
       {"action", sim::streamdeck::actionId("micfxpreset")},
       {"payload", QJsonObject{{"effect", "Voice Changer 1"}, {"preset", voices}}}},
      expected(
          R"({"event": "setList", "action": "gamefxpreset", "payload": {"vendor": ["Arena"]}})"),
      expected(
          R"({"event": "setList", "action": "hpmonfxpreset", "payload": {"vendor": ["Headphones"], "user": ["Mine"]}})"),
      expected(
          R"({"event": "setSettings", "action": "inputfxpreset", "payload": {"effect": "EQ", "preset": "Headset Mic."}})"),
      expected(
          R"({"event": "setSettings", "action": "micfxpreset", "payload": {"effect": "Voice Changer 1", "preset": "Radio voice"}})"),
      expected(
          R"({"event": "setSettings", "action": "gamefxpreset", "payload": {"effect": "Game Effect 2", "preset": "Arena"}})"),
      expected(
          R"({"event": "setSettings", "action": "hpmonfxpreset", "payload": {"preset": "Headphones"}})"),
      onOff("inputfxonoff", "effect", "Gate", P::PARAM_MIC_GATE_ONF),
      onOff("inputfxonoff", "effect", "Comp", P::PARAM_MIC_COMP_ONF),
      onOff("inputfxonoff", "effect", "EQ", P::PARAM_MIC_EQ_ONF),
      onOff("inputfxonoff", "effect", "Limiter", P::PARAM_MIC_LIMITER_ONF),
      onOff("micfxonoff", "effect", "Voice Changer 1", P::PARAM_PRESET_VOICE_ONF1),
      onOff("micfxonoff", "effect", "Voice Changer 2", P::PARAM_PRESET_VOICE_ONF2),
      onOff("hpmonfxonoff", "effect", "", P::PARAM_MONITOR_EQ_ONF),
      expected(
          R"({"event": "setSettings", "action": "gamefxonoff", "payload": {"effect": "Game Effect 2"}})"),
      onOff("panelmicmute", "", "", P::PARAM_MIC_MUTE_ONF),
      onOff("mxchmuteonoff", "channel", "Mic", P::PARAM_STREAMING_MIC_MUTE),
      onOff("mxchmuteonoff", "channel", "Voice", P::PARAM_STREAMING_VOICE_MUTE),
      onOff("mxchmuteonoff", "channel", "Game", P::PARAM_STREAMING_GAME_MUTE),
      onOff("mxchknoblink", "channel", "Mic", P::PARAM_STREAMING_MIC_LINK),
      onOff("mxchknoblink", "channel", "Voice", P::PARAM_STREAMING_VOICE_LINK),
      onOff("mxchknoblink", "channel", "Game", P::PARAM_STREAMING_GAME_LINK),
      onOff("mxchfxonoff", "channel", "Voice", P::PARAM_STREAMING_VOICE_FX),
      onOff("mxchfxonoff", "channel", "Game", P::PARAM_STREAMING_GAME_FX),
      onOff("mxmononoff", "channel", "", P::PARAM_STREAMING_MONITOR),
      settings("mainout", {{"output", speaker ? "Speaker" : "Headphone"}}),
      rawLevel("Gate", P::PARAM_MIC_GATE_LEVEL),
      rawLevel("Comp", P::PARAM_MIC_COMP_LEVEL),
      rawLevel("Limiter", P::PARAM_MIC_LIMITER_LEVEL),
      shareLevel("mxchvolenc", "channel", "Mic", P::PARAM_STREAMING_MIC_LEVEL),
      shareLevel("mxchvolenc", "channel", "Voice", P::PARAM_STREAMING_VOICE_LEVEL),
      shareLevel("mxchvolenc", "channel", "Game", P::PARAM_STREAMING_GAME_LEVEL),
      shareLevel("micmonvolenc", "", "", P::PARAM_MIC_MONITOR_LEVEL),
      shareLevel("mainoutvolenc", "output", "Speaker", P::PARAM_MONITOR_SP_VOLUME),
      shareLevel("mainoutvolenc", "output", "Headphone", P::PARAM_MONITOR_HP_VOLUME),
      expected(
          R"({"event": "setSettings", "action": "settingsled", "payload": {"value": "High"}})"),
      onOff("topcmute", "output", "Voice", P::PARAM_TO_PC_MUTE_VOICE),
      onOff("topcmute", "output", "Streaming", P::PARAM_TO_PC_MUTE_STREAMING),
      onOff("panelmicmute", "", "", P::PARAM_MIC_MUTE_ONF)};
  EXPECT_TRUE(matches(wanted, answers)) << "answers:\n"
                                        << textOf(answers).toStdString() << "\nwanted:\n"
                                        << textOf(wanted).toStdString();
}

INSTANTIATE_TEST_SUITE_P(StreamDeck, StreamDeckRefresh, testing::ValuesIn(devicetest::kBothModels),
                         devicetest::modelName);

TEST_F(StreamDeck, RegisteringWithoutAMixerAnswersConnectedAndModelNone) {
  // The fixture's registered() would start a mixer, so the client is connected by hand here.
  startWithoutMixer();
  StreamDeckClient* client = connectClient();
  ASSERT_NE(client, nullptr);
  const QList<QJsonObject> answers = exchange(client, {"registerPlugin"});
  // Being connected speaks of the shell and not of a mixer, so it is still true; the model is 0,
  // where the QK10 is 1 and the QK20 is 2, and no lists or settings follow.
  EXPECT_TRUE(matches({expected(R"({"event": "connected", "payload": {"isConnected": true}})"),
                       expected(R"({"event": "setModel", "payload": {"value": 0}})")},
                      answers))
      << textOf(answers).toStdString();
}

}  // namespace
}  // namespace apptest
