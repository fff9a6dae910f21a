#pragma once
// The real shell's Stream Deck connection with plug-ins played by the test:
// clients (sim/streamdeck) on the loopback against the connection's own
// server, on the shell's main thread. An exchange stands virtual time still
// while the sockets carry it, so a message is handled at a known instant;
// it ends once the connection's socket has answered a ping sent after the
// message, by when every direct answer to it has come.

#include <sim/streamdeck/StreamDeckClient.h>

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "ParameterID.h"
#include "ShellRig.h"

namespace apptest {

class StreamDeckTest : public ShellTest {
 protected:
  // The pages list the factory presets, as in the staged application.
  void SetUp() override;
  void TearDown() override;

  // The shell with a mixer of the model ("QK10", "QK20"; none when empty)
  // bound, shown and told to the connection.
  devicetest::PluggedMixer startConnected(const std::string& model);
  void startWithoutMixer();

  QObject* assistant() const;
  QObject* server() const;
  int serverPort() const;

  // The loop run with virtual time standing still (it moves only while the
  // system itself waits on the clock) until pred() holds, for at most a few
  // seconds of real time, which only the sockets take.
  bool pumpUntil(const std::function<bool()>& pred);

  // A client connected to the server's port; null when it could not be.
  sim::streamdeck::StreamDeckClient* connectClient();
  // Each script line (ActionScript.h) sent and answered; the answers.
  QList<QJsonObject> exchange(sim::streamdeck::StreamDeckClient* client, const QStringList& lines);
  // The answers that came before a ping sent now was answered.
  QList<QJsonObject> sync(sim::streamdeck::StreamDeckClient* client);
  // Any text, then a sync; the answers.
  QList<QJsonObject> exchangeText(sim::streamdeck::StreamDeckClient* client, const QString& text);
  // What came since the last exchange (mirrors of the mixer's changes,
  // timers).
  QList<QJsonObject> answersSince(sim::streamdeck::StreamDeckClient* client);

  // A JavaScript statement run in the shell's context (QKApplication...).
  QVariant evaluate(const QString& statement);

  // The value the application holds for the parameter, channel 0.
  int hostValue(ParameterID::ID id) const;
  int hostMax(ParameterID::ID id) const;

 private:
  std::vector<std::unique_ptr<sim::streamdeck::StreamDeckClient>> clients_;
};

// The message as text, and the expected one with its action name made a full
// id ({"action": "mainout"} for the maker's prefix + ".qk.mainout").
QString textOf(const QJsonObject& message);
QString textOf(const QList<QJsonObject>& messages);
QJsonObject expected(const char* json);
// The message matches the expected one; an expected "valtxt" of "* dB"
// stands for any display text followed by " dB".
bool matches(const QJsonObject& want, const QJsonObject& got);
bool matches(const QList<QJsonObject>& want, const QList<QJsonObject>& got);

}  // namespace apptest
