// streamdeck-client: plays a Stream Deck plug-in against a running
// controller. It connects to the controller's WebSocket on the local host,
// registers, sends a script of messages (ActionScript.h) waiting for the
// answers to each before the next, and prints every message it receives, one
// a line. Exit status: 0 done, 1 no connection or the connection lost, 2 bad
// arguments or script.

#include <sim/streamdeck/ActionScript.h>
#include <sim/streamdeck/StreamDeckClient.h>
#include <sim/streamdeck/StreamDeckMessages.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <deque>

namespace {

using sim::streamdeck::ScriptStep;
using sim::streamdeck::StreamDeckClient;

// Bounds the time from starting the connection to the opened signal; it does not limit the
// script's run.
constexpr int kConnectTimeoutMs = 5000;

const char kScriptHelp[] =
    "Script lines (from --script, '-' for standard input, then the arguments):\n"
    "  # comment                      skipped, as are blank lines\n"
    "  {\"event\": ...}                 a JSON object sent as it is\n"
    "  pause MS                       wait MS milliseconds (a key held down)\n"
    "  registerPlugin\n"
    "  registerDevice PAYLOAD\n"
    "  EVENT ACTION [PAYLOAD]         EVENT: buttonDown, buttonUp, dialRotate,\n"
    "                                 getSettings or getlist; ACTION: the bare\n"
    "                                 action name (micfxonoff); PAYLOAD: a JSON\n"
    "                                 object, {} when left out\n"
    "Example: streamdeck-client --port 50123 --device \\\n"
    "  'buttonDown micfxonoff {\"effect\": \"Echo\"}' 'pause 300' \\\n"
    "  'buttonUp micfxonoff {\"effect\": \"Echo\"}'\n";

// Writes to standard error, leaving standard output to the received messages, and hands the status
// back so that callers can return it or pass it to exit() in one expression.
int fail(const QString& what, int status) {
  std::fprintf(stderr, "streamdeck-client: %s\n", qPrintable(what));
  return status;
}

// Steps one at a time: a message and its answers, or a pause.
class Player {
 public:
  // Each synced signal drives the next step. The connection captures this, so the player must stay
  // at one address while the client can still signal.
  Player(StreamDeckClient& client, std::deque<ScriptStep> steps, int lingerMs)
      : client_(client), steps_(std::move(steps)), lingerMs_(lingerMs) {
    QObject::connect(&client_, &StreamDeckClient::synced, [this] { next(); });
  }

  // Turns true at the first next() and never goes back. main uses it to tell a failed connection
  // attempt from a lost connection, and to ignore a late connect timeout.
  bool started() const { return started_; }

  // Runs one step and arranges for exactly one later call: by the synced signal after a message,
  // or by a timer after a pause. With buttonDown, pause 300, buttonUp, the answers to buttonDown
  // start the pause, and the timer's call 300 ms later sends buttonUp. Calling it from elsewhere
  // while a step is pending would make two chains run through the same queue.
  void next() {
    started_ = true;
    if (steps_.empty()) {
      // The linger goes through the event loop, so messages arriving meanwhile are still printed
      // and a connection failure can still end the program with status 1.
      QTimer::singleShot(lingerMs_, [this] {
        client_.close();
        QCoreApplication::exit(0);
      });
      return;
    }
    // Copied, not referenced, because pop_front() destroys the element.
    const ScriptStep step = steps_.front();
    steps_.pop_front();
    if (step.kind == ScriptStep::Kind::Pause) {
      QTimer::singleShot(step.pauseMs, [this] { next(); });
      return;
    }
    // The sync request must follow the message: synced then comes only after the answers to that
    // message, which is what holds back the next step.
    client_.send(step.message);
    client_.requestSync();
  }

 private:
  StreamDeckClient& client_;
  std::deque<ScriptStep> steps_;
  int lingerMs_;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("streamdeck-client"));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Plays a Stream Deck plug-in against the controller on this computer: it\n"
                     "registers (registerPlugin), sends the script's lines one at a time, each\n"
                     "once the answers to the one before have come, and prints every message\n"
                     "it receives, one a line.\n") +
      QString::fromLatin1(kScriptHelp));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("The controller's port (1 to 65535)."),
                                      QStringLiteral("port"));
  const QCommandLineOption deviceOption(
      QStringLiteral("device"),
      QStringLiteral("After registering, report a Stream Deck device present."));
  const QCommandLineOption scriptOption(QStringLiteral("script"),
                                        QStringLiteral("A script file ('-': standard input)."),
                                        QStringLiteral("file"));
  const QCommandLineOption lingerOption(
      QStringLiteral("linger"),
      QStringLiteral("Milliseconds to keep listening after the last step (default 0)."),
      QStringLiteral("ms"), QStringLiteral("0"));
  parser.addOptions({portOption, deviceOption, scriptOption, lingerOption});
  parser.addPositionalArgument(QStringLiteral("lines"), QStringLiteral("Further script lines."),
                               QStringLiteral("[line...]"));
  // Has to run before any value is read; for --help it prints the text and ends the program
  // itself.
  parser.process(application);

  bool ok = false;
  // A missing --port gives an empty string, which fails the conversion and so ends in the same
  // error as a malformed number. The range check also makes the later narrowing to quint16
  // lossless; 65536 would otherwise become 0.
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) return fail(QStringLiteral("--port 1 to 65535 needed"), 2);
  // Without --linger the declared default "0" is parsed, so only a value given by the user can
  // fail here.
  const int lingerMs = parser.value(lingerOption).toInt(&ok);
  if (!ok || lingerMs < 0 || lingerMs > sim::streamdeck::kMaxPauseMs)
    return fail(QStringLiteral("--linger needs milliseconds from 0 to %1")
                    .arg(sim::streamdeck::kMaxPauseMs),
                2);

  QStringList lines;
  if (parser.isSet(scriptOption)) {
    const QString path = parser.value(scriptOption);
    QFile file(path);
    // A lone - selects standard input; a file really named that can be given as ./- instead.
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : file.open(QIODevice::ReadOnly);
    if (!opened) return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()), 2);
    QTextStream in(&file);
    while (!in.atEnd()) lines.append(in.readLine());
  }
  // File lines come before command-line lines, and all are parsed before connecting, so an error
  // in any line means nothing is sent.
  const sim::streamdeck::ParsedScript script =
      sim::streamdeck::parseScript(lines + parser.positionalArguments());
  if (!script.error.isEmpty()) return fail(script.error, 2);

  std::deque<ScriptStep> steps;
  // Registration is an ordinary first step, so its answers are awaited like any others. With
  // --device and a script of two steps the queue holds four: registration, device, then the two.
  // The trailing 0 is the pause length, which a Send step does not use.
  steps.push_back({ScriptStep::Kind::Send, sim::streamdeck::registerPlugin(), 0});
  if (parser.isSet(deviceOption))
    steps.push_back({ScriptStep::Kind::Send, sim::streamdeck::registerDevice(true), 0});
  steps.insert(steps.end(), script.steps.begin(), script.steps.end());

  // Declared before the player, which keeps a reference to it and is therefore destroyed first.
  StreamDeckClient client;
  Player player(client, std::move(steps), lingerMs);
  const QString url = QStringLiteral("ws://127.0.0.1:%1").arg(port);
  QObject::connect(&client, &StreamDeckClient::messageReceived, [](const QString& text) {
    std::fprintf(stdout, "%s\n", qPrintable(text));
    // Standard output is normally block-buffered when it goes to a pipe or file; flushing after
    // each message lets a reader there see it at once.
    std::fflush(stdout);
  });
  QObject::connect(&client, &StreamDeckClient::failed, [&](const QString& reason) {
    const QString what = player.started()
                             ? QStringLiteral("connection to %1 lost: %2").arg(url, reason)
                             : QStringLiteral("cannot connect to %1: %2").arg(url, reason);
    QCoreApplication::exit(fail(what, 1));
  });
  // The first next() comes from here; before it no sync has been requested, so the script cannot
  // start ahead of the connection.
  QObject::connect(&client, &StreamDeckClient::opened, [&] { player.next(); });
  QTimer connectTimeout;
  connectTimeout.setSingleShot(true);
  // The timer is not stopped when the connection opens. It still fires after 5 seconds, and the
  // started() check makes that harmless to a running script.
  QObject::connect(&connectTimeout, &QTimer::timeout, [&] {
    if (!player.started())
      QCoreApplication::exit(fail(QStringLiteral("cannot connect to %1: no answer").arg(url), 1));
  });
  connectTimeout.start(kConnectTimeoutMs);
  client.open(quint16(port));
  // The status is the one passed to exit(): 0 from the player after the last step and linger, 1
  // from the failure or timeout handler.
  return QCoreApplication::exec();
}
