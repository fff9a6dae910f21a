/*
 * Turns the lines of a script into steps that send a message or pause. A line is raw JSON, a
 * pause, a registration, or an action event with a name and an optional payload. The first bad
 * line ends the parse, so the caller gets either every step or an error with no steps.
 */
#include <sim/streamdeck/ActionScript.h>
#include <sim/streamdeck/StreamDeckMessages.h>

#include <QJsonDocument>
#include <QJsonParseError>
#include <optional>

namespace sim::streamdeck {

namespace {

const QStringList kActionEvents = {"buttonDown", "buttonUp", "dialRotate", "getSettings",
                                   "getlist"};

// With neither a step nor an error the line is simply skipped.
struct LineResult {
  std::optional<ScriptStep> step;  // none for a blank or comment line
  QString error;
};

LineResult failure(const QString& what) {
  return {std::nullopt, what};
}

LineResult sent(const QJsonObject& message) {
  return {ScriptStep{ScriptStep::Kind::Send, message, 0}, {}};
}

// The text as a JSON object; none when it is something else.
std::optional<QJsonObject> jsonObject(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  // A JSON array parses without an error too, hence the second test.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return document.object();
}

// The first word of the text and the trimmed rest.
std::pair<QString, QString> split(const QString& text) {
  // Cuts at the first space alone, so spaces inside a payload survive; a tab doesn't separate
  // words.
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  if (space < 0) return {text, {}};
  return {text.left(space), text.mid(space + 1).trimmed()};
}

LineResult parsePause(const QString& rest) {
  bool ok = false;
  const int ms = rest.toInt(&ok);
  // Text that is missing or isn't a number clears ok, so a bare "pause" is refused.
  if (!ok || ms < 0 || ms > kMaxPauseMs)
    return failure(QStringLiteral("pause needs milliseconds from 0 to %1").arg(kMaxPauseMs));
  return {ScriptStep{ScriptStep::Kind::Pause, {}, ms}, {}};
}

LineResult parseLine(const QString& raw) {
  const QString line = raw.trimmed();
  if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return {};
  // Tested before the split, because JSON may hold spaces. Such a message is sent as it stands,
  // without a check of its event.
  if (line.startsWith(QLatin1Char('{'))) {
    const std::optional<QJsonObject> message = jsonObject(line);
    if (!message) return failure(QStringLiteral("not a JSON object"));
    return sent(*message);
  }
  const auto [event, rest] = split(line);
  if (event == QLatin1String("pause")) return parsePause(rest);
  if (event == QLatin1String("registerPlugin")) {
    if (!rest.isEmpty()) return failure(QStringLiteral("registerPlugin takes nothing more"));
    return sent(registerPlugin());
  }
  if (event == QLatin1String("registerDevice")) {
    const std::optional<QJsonObject> payload = jsonObject(rest);
    if (!payload) return failure(QStringLiteral("registerDevice needs a JSON object payload"));
    return sent({{"event", event}, {"payload", *payload}});
  }
  if (!kActionEvents.contains(event))
    return failure(QStringLiteral("unknown event \"%1\"").arg(event));
  const auto [name, payloadText] = split(rest);
  // A brace here means the payload came where the name belongs.
  if (name.isEmpty() || name.startsWith(QLatin1Char('{')))
    return failure(QStringLiteral("%1 needs an action name").arg(event));
  if (payloadText.isEmpty()) return sent(actionMessage(event, name));
  const std::optional<QJsonObject> payload = jsonObject(payloadText);
  if (!payload) return failure(QStringLiteral("the payload is not a JSON object"));
  return sent(actionMessage(event, name, *payload));
}

}  // namespace

ParsedScript parseScript(const QStringList& lines) {
  ParsedScript script;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    LineResult result = parseLine(lines[i]);
    if (!result.error.isEmpty()) {
      // Drops the steps already read, so half a script can't run.
      script.steps.clear();
      script.error = QStringLiteral("line %1: %2").arg(i + 1).arg(result.error);
      return script;
    }
    if (result.step) script.steps.push_back(std::move(*result.step));
  }
  return script;
}

}  // namespace sim::streamdeck
