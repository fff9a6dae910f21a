/*
 * Plays Stream Deck clients against the running shell and hands back the server's answers as JSON
 * objects. exchange() turns script lines into steps; each message goes through exchangeText(),
 * which sends it and calls sync(), and sync() pings, waits in pumpUntil() and collects through
 * answersSince(). The port is read from the shell's own server object, so startConnected() or
 * startWithoutMixer() must come before connectClient(). matches() and expected() stand apart from
 * the rig and serve to compare answers.
 */
#include "StreamDeckRig.h"

#include <MyValue.h>
#include <ParameterModelBridge.h>
#include <sim/streamdeck/ActionScript.h>
#include <sim/streamdeck/StreamDeckMessages.h>

#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>

#include "RawWebSocketClient.h"

namespace apptest {

namespace {

// Real time for the loopback to carry a message and its answers; a loaded
// machine takes milliseconds.
constexpr int kSocketRealTimeMs = 10'000;

// Gives one object per text in the same order, so a text that does not parse still counts when two
// lists are compared by size.
QList<QJsonObject> parsed(const QStringList& texts) {
  QList<QJsonObject> messages;
  for (const QString& text : texts) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Anything else is kept visibly, so a comparison shows it.
    messages.append(document.isObject() ? document.object()
                                        : QJsonObject{{"not a JSON object", text}});
  }
  return messages;
}

}  // namespace

QString textOf(const QJsonObject& message) {
  return sim::streamdeck::toText(message);
}

QString textOf(const QList<QJsonObject>& messages) {
  QStringList texts;
  for (const QJsonObject& message : messages) texts.append(textOf(message));
  return texts.join(QLatin1Char('\n'));
}

// The key sets must be equal, so an extra field in the answer fails as a missing one does. The
// wildcard works at any depth of nested objects, but arrays are compared whole, so it has no
// effect inside one.
bool matches(const QJsonObject& want, const QJsonObject& got) {
  if (want.keys() != got.keys()) return false;
  for (auto it = want.begin(); it != want.end(); ++it) {
    const QJsonValue mine = got.value(it.key());
    // The space before the unit is required: "-6 dB" passes, "-6dB" and the number -6 do not.
    if (it.key() == QLatin1String("valtxt") && it.value() == QJsonValue("* dB")) {
      if (!mine.isString() || !mine.toString().endsWith(QLatin1String(" dB"))) return false;
    } else if (it.value().isObject() && mine.isObject()) {
      if (!matches(it.value().toObject(), mine.toObject())) return false;
    } else if (it.value() != mine) {
      return false;
    }
  }
  return true;
}

// Order counts: answer i is compared with expectation i. The size check also keeps the indexing in
// range.
bool matches(const QList<QJsonObject>& want, const QList<QJsonObject>& got) {
  if (want.size() != got.size()) return false;
  for (qsizetype i = 0; i < want.size(); ++i)
    if (!matches(want[i], got[i])) return false;
  return true;
}

QJsonObject expected(const char* json) {
  QJsonObject message = QJsonDocument::fromJson(QByteArray(json)).object();
  EXPECT_FALSE(message.isEmpty()) << json;
  // Without this check the assignment would add an "action" key to a message that has none, and
  // matches() would then fail on the keys.
  if (message.contains("action"))
    message["action"] = sim::streamdeck::actionId(message["action"].toString());
  return message;
}

void StreamDeckTest::SetUp() {
  ShellTest::SetUp();
  // The presets must be in place before a test starts the shell; a failure here keeps the test
  // body from running.
  ASSERT_TRUE(installFactoryPresets());
}

void StreamDeckTest::TearDown() {
  // The clients go before the base class takes down the rig that onMainAdvancing() runs on.
  // Pointers from connectClient() are dead from here on.
  onMainAdvancing([&] { clients_.clear(); });
  ShellTest::TearDown();
}

// The mixer is plugged in before the shell starts, so the shell finds it during start-up. A wait
// that runs out fails the test but still returns the mixer.
devicetest::PluggedMixer StreamDeckTest::startConnected(const std::string& model) {
  devicetest::PluggedMixer mixer = plugMixer(model);
  startShell();
  EXPECT_NE(shell(), nullptr);
  EXPECT_TRUE(runUntil(
      [&] {
        return shellFlag("instanceValid") && assistant() != nullptr &&
               !shellItem("notConnectedView")->property("visible").toBool();
      },
      30'000 * kMs));
  // The rest of the initial synchronisation.
  runFor(500 * kMs);
  return mixer;
}

void StreamDeckTest::startWithoutMixer() {
  startShell();
  EXPECT_NE(shell(), nullptr);
  EXPECT_TRUE(runUntil(
      [&] {
        return assistant() != nullptr &&
               shellItem("notConnectedView")->property("visible").toBool();
      },
      10'000 * kMs));
}

QObject* StreamDeckTest::assistant() const {
  return shell() != nullptr ? shell()->property("streamDeck").value<QObject*>() : nullptr;
}

QObject* StreamDeckTest::server() const {
  QObject* connection = assistant();
  return connection != nullptr ? connection->property("server").value<QObject*>() : nullptr;
}

// Gives -1 without a server, which connectClient() treats like any port that is not positive.
int StreamDeckTest::serverPort() const {
  QObject* listener = server();
  return listener != nullptr ? listener->property("port").toInt() : -1;
}

bool StreamDeckTest::pumpUntil(const std::function<bool()>& pred) {
  // The qualified name reaches the free function; the member of the same name would hide it.
  return onMainAdvancing([&] { return apptest::pumpUntil(pred, kSocketRealTimeMs); });
}

// The client belongs to clients_ until TearDown(), even when opening it failed, so callers must
// not delete it.
sim::streamdeck::StreamDeckClient* StreamDeckTest::connectClient() {
  const int port = serverPort();
  EXPECT_GT(port, 0);
  if (port <= 0) return nullptr;
  auto* client = onMainAdvancing([&] {
    clients_.push_back(std::make_unique<sim::streamdeck::StreamDeckClient>());
    clients_.back()->open(quint16(port));
    return clients_.back().get();
  });
  bool failed = false;
  // Lets a refused connection end the wait at once instead of using up the time limit. The slot
  // writes to a local variable, so it is disconnected before the function returns.
  const QMetaObject::Connection watch = QObject::connect(
      client, &sim::streamdeck::StreamDeckClient::failed, [&failed] { failed = true; });
  const bool opened = pumpUntil([&] { return client->isOpen() || failed; }) && client->isOpen();
  QObject::disconnect(watch);
  EXPECT_TRUE(opened) << "no connection on port " << port;
  return opened ? client : nullptr;
}

QList<QJsonObject> StreamDeckTest::exchange(sim::streamdeck::StreamDeckClient* client,
                                            const QStringList& lines) {
  const sim::streamdeck::ParsedScript script = sim::streamdeck::parseScript(lines);
  EXPECT_TRUE(script.error.isEmpty()) << script.error.toStdString();
  // Messages left over from earlier would pass for answers to this script, so they fail the test
  // and are dropped. Call answersSince() first when some are expected.
  QList<QJsonObject> answers = answersSince(client);
  EXPECT_TRUE(answers.isEmpty()) << "unread: " << textOf(answers.value(0)).toStdString();
  answers.clear();
  for (const sim::streamdeck::ScriptStep& step : script.steps) {
    if (step.kind == sim::streamdeck::ScriptStep::Kind::Pause) {
      // Pauses move virtual time, so what timers send meanwhile lands among the answers in its
      // place.
      runFor(uint64_t(step.pauseMs) * kMs);
      answers += answersSince(client);
      continue;
    }
    answers += exchangeText(client, textOf(step.message));
  }
  return answers;
}

QList<QJsonObject> StreamDeckTest::exchangeText(sim::streamdeck::StreamDeckClient* client,
                                                const QString& text) {
  if (client == nullptr) return {};
  onMainAdvancing([&] { client->sendText(text); });
  return sync(client);
}

QList<QJsonObject> StreamDeckTest::sync(sim::streamdeck::StreamDeckClient* client) {
  if (client == nullptr) return {};
  onMainAdvancing([&] { client->requestSync(); });
  // A closed connection also ends the wait, but it passes only if the ping had been answered.
  EXPECT_TRUE(pumpUntil([&] { return client->caughtUp() || !client->isOpen(); }) &&
              client->caughtUp())
      << "no answer to a ping";
  return answersSince(client);
}

QList<QJsonObject> StreamDeckTest::answersSince(sim::streamdeck::StreamDeckClient* client) {
  return client != nullptr ? parsed(client->takeReceived()) : QList<QJsonObject>{};
}

QVariant StreamDeckTest::evaluate(const QString& statement) {
  return onMainAdvancing([&] {
    // The shell is the scope object, so its properties can be named directly; it must have been
    // started.
    QQmlExpression expression(qmlContext(shell()), shell(), statement);
    const QVariant result = expression.evaluate();
    EXPECT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
    return result;
  });
}

// A missing bridge or value fails the test and gives -1 instead of dereferencing null.
int StreamDeckTest::hostValue(ParameterID::ID id) const {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  MyValue* value = bridge != nullptr ? bridge->getIValue(id, 0) : nullptr;
  EXPECT_NE(value, nullptr) << id;
  return value != nullptr ? value->getValue() : -1;
}

int StreamDeckTest::hostMax(ParameterID::ID id) const {
  ParameterModelBridge* bridge = ParameterModelBridge::instance();
  MyValue* value = bridge != nullptr ? bridge->getIValue(id, 0) : nullptr;
  EXPECT_NE(value, nullptr) << id;
  return value != nullptr ? value->getMaxValue() : -1;
}

}  // namespace apptest
