// The Stream Deck connection against clients that misbehave: the real
// qrc:/StreamDeckAssistant.qml (no window, no mixer, a QK20 announced so that
// each registration refreshes in full) over its native server, with the
// plug-in on a thread of its own.
//
// Click: an event posted to the main loop once a flood of registrations has
// begun to arrive, timed until the loop runs it, which is what a click on
// the window waits for; the flood is 20,000 registrations sent at once by a
// plug-in that reads every answer. Counters: "drain_ms" (until the last
// registration was handled), "answers" (the messages the plug-in got).
// Baseline: the same click with no flood.
//
// Memory: the process's resident size after a client sent a 64 MB frame and
// was refused (baseline: a 1 KiB message), after 10,000 connections opened
// and closed (baseline: one), and after a client that never reads sent
// 200,000 requests (baseline: one), counted as "rss_growth_MB".
//
// Run: build/release/bench/streamdeck_flood_bench
//
// Baseline note (Release, -DVELMOR_SANITIZE=none, 15-core development
// machine shared with other builds, load average 15; one run):
//   Click/0                 0.017 ms
//   Click/20000             0.77 ms (drain 331 ms, 17,246 answers: one
//                           refresh per turn, not one per registration)
//   TooBigFrame/1024        -0.19 MB   TooBigFrame/67108864   0 MB (refused
//                                      at the frame's header)
//   ConnectClose/1          0 MB       ConnectClose/10000     0 MB
//   NonReader/1             0 MB       NonReader/200000       0 MB (dropped)
// Reported on the staged controller before the native server: 5,000
// registrations held a click 6.9 s, a 64 MB frame kept 430 MB, 10,000
// connections about 100 MB and a client that never read 65 MB.
#include <ApplicationQmlTypes.h>
#include <StreamDeckServer.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QWebSocket>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>

#include "RawWebSocketClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using apptest::pumpUntil;
using apptest::RawClient;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double residentMB() {
  // Freed memory given back first, so that only what is held counts.
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The connection as the shell loads it, told a QK20.
struct Connection {
  Connection() {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/StreamDeckAssistant.qml")));
    assistant.reset(component.create());
    if (!assistant) qFatal("%s", qPrintable(component.errorString()));
    server = assistant->property("server").value<StreamDeckServer*>();
    QMetaObject::invokeMethod(assistant.get(), "sendModel", Q_ARG(QVariant, 2));
    QObject::connect(server, &StreamDeckServer::textMessageReceived, [this] { ++handed; });
  }

  QQmlEngine engine;
  std::unique_ptr<QObject> assistant;
  StreamDeckServer* server = nullptr;
  int handed = 0;
};

Connection& connection() {
  static Connection shared;
  return shared;
}

// A plug-in that reads everything, on a thread of its own.
struct Plugin {
  explicit Plugin(int port) {
    thread.start();
    context.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &context,
        [this, port] {
          socket = new QWebSocket;
          QObject::connect(socket, &QWebSocket::textMessageReceived, [this] { ++answers; });
          QObject::connect(socket, &QWebSocket::connected, [this] { open = true; });
          socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        },
        Qt::BlockingQueuedConnection);
  }

  ~Plugin() {
    QMetaObject::invokeMethod(
        &context, [this] { delete socket; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }

  void send(int count) {
    QMetaObject::invokeMethod(&context, [this, count] {
      for (int k = 0; k < count; ++k)
        socket->sendTextMessage(QStringLiteral("{\"event\":\"registerPlugin\"}"));
    });
  }

  QThread thread;
  QObject context;
  QWebSocket* socket = nullptr;
  std::atomic<bool> open{false};
  std::atomic<int> answers{0};
};

void Click(benchmark::State& state) {
  Connection& c = connection();
  const int flood = int(state.range(0));
  double drainMs = 0;
  double answers = 0;
  for (auto _ : state) {
    Plugin plugin(c.server->port());
    if (!pumpUntil([&] { return plugin.open.load() && c.server->clientCount() == 1; }))
      qFatal("no connection");
    c.handed = 0;
    plugin.send(1);
    if (!pumpUntil([&] { return c.handed == 1 && plugin.answers > 0; })) qFatal("no registration");
    const int before = plugin.answers;
    const Clock::time_point floodStart = Clock::now();
    plugin.send(flood);
    if (flood > 0 && !pumpUntil([&] { return c.handed > 1; })) qFatal("no flood");
    bool clicked = false;
    Clock::time_point clickedAt;
    const Clock::time_point posted = Clock::now();
    QMetaObject::invokeMethod(
        qGuiApp,
        [&] {
          clickedAt = Clock::now();
          clicked = true;
        },
        Qt::QueuedConnection);
    pumpUntil([&] { return clicked; });
    state.SetIterationTime(msBetween(posted, clickedAt) / 1000.0);
    if (!pumpUntil([&] { return c.handed == flood + 1; }, 120'000)) qFatal("flood not handled");
    drainMs += msBetween(floodStart, Clock::now());
    answers += plugin.answers - before;
  }
  state.counters["drain_ms"] = drainMs / double(state.iterations());
  state.counters["answers"] = answers / double(state.iterations());
}
BENCHMARK(Click)
    ->Arg(0)
    ->Arg(20'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void TooBigFrame(benchmark::State& state) {
  StreamDeckServer server;
  if (!server.listenOn(0)) qFatal("no port");
  const quint64 length = quint64(state.range(0));
  const QByteArray chunk(1 << 20, 'y');
  double growth = 0;
  for (auto _ : state) {
    const double before = residentMB();
    {
      RawClient raw(quint16(server.port()));
      pumpUntil([&] { return server.clientCount() == 1; });
      raw.writeHeader(length);
      for (quint64 sent = 0; sent < length && raw.isOpen(); sent += quint64(chunk.size())) {
        raw.socket().write(
            chunk.left(int(std::min<quint64>(length - sent, quint64(chunk.size())))));
        pumpUntil([&] { return raw.socket().bytesToWrite() == 0 || !raw.isOpen(); });
      }
      pumpUntil([&] {
        return server.clientCount() == 0 || length <= StreamDeckServer::kMaxIncomingBytes;
      });
    }
    pumpUntil([&] { return server.clientCount() == 0; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    growth += residentMB() - before;
  }
  state.counters["rss_growth_MB"] = growth / double(state.iterations());
}
BENCHMARK(TooBigFrame)->Arg(1024)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

void ConnectClose(benchmark::State& state) {
  StreamDeckServer server;
  if (!server.listenOn(0)) qFatal("no port");
  const int cycles = int(state.range(0));
  double growth = 0;
  for (auto _ : state) {
    const double before = residentMB();
    for (int k = 0; k < cycles; ++k) {
      QWebSocket client;
      client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.port())));
      pumpUntil([&] { return client.state() == QAbstractSocket::ConnectedState; });
      client.sendTextMessage(QStringLiteral("{}"));
      client.close();
      pumpUntil([&] { return server.clientCount() == 0; });
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    growth += residentMB() - before;
  }
  state.counters["rss_growth_MB"] = growth / double(state.iterations());
}
BENCHMARK(ConnectClose)->Arg(1)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A plug-in that asks and never reads: each request answered with the
// refresh's size of text until the server holds it, then dropped.
void NonReader(benchmark::State& state) {
  StreamDeckServer server;
  if (!server.listenOn(0)) qFatal("no port");
  const QString answer(3000, QLatin1Char('a'));
  QObject::connect(&server, &StreamDeckServer::textMessageReceived, [&] { server.send(answer); });
  const int requests = int(state.range(0));
  const QByteArray request("{\"event\":\"getSettings\"}");
  double growth = 0;
  double dropped = 0;
  for (auto _ : state) {
    const double before = residentMB();
    {
      RawClient raw(quint16(server.port()));
      pumpUntil([&] { return server.clientCount() == 1; });
      for (int sent = 0; sent < requests && server.clientCount() == 1; sent += 100) {
        for (int k = 0; k < 100; ++k) raw.sendText(request);
        pumpUntil([&] { return raw.socket().bytesToWrite() == 0 || server.clientCount() == 0; });
      }
      dropped += server.clientCount() == 0;
    }
    pumpUntil([&] { return server.clientCount() == 0; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    growth += residentMB() - before;
  }
  state.counters["rss_growth_MB"] = growth / double(state.iterations());
  state.counters["dropped"] = dropped / double(state.iterations());
}
BENCHMARK(NonReader)->Arg(1)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  registerApplicationQmlTypes();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
  QCoreApplication::setApplicationName(QStringLiteral("streamdeck_flood_bench"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
