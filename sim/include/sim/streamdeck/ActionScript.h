#pragma once
// A scripted list of plug-in messages, one step a line:
//   # a comment (blank lines are skipped too)
//   {"event": ...}                 a whole JSON object, sent as it is
//   pause MS                       wait MS milliseconds (a key held down)
//   registerPlugin
//   registerDevice PAYLOAD
//   EVENT ACTION [PAYLOAD]         EVENT one of buttonDown, buttonUp,
//                                  dialRotate, getSettings, getlist; ACTION
//                                  the bare action name (micfxonoff),
//                                  PAYLOAD a JSON object ({} when left out)

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace sim::streamdeck {

struct ScriptStep {
  enum class Kind { Send, Pause };
  Kind kind = Kind::Send;
  QJsonObject message;  // Send
  int pauseMs = 0;      // Pause
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  // Empty when every line was understood; else "line N: what is wrong".
  QString error;
};

// The longest pause a line may ask for.
inline constexpr int kMaxPauseMs = 600'000;

ParsedScript parseScript(const QStringList& lines);

}  // namespace sim::streamdeck
