// The connection's port: the first one the system gives is stored, and while
// no plug-in speaks the server moves on one port per interval through that
// port and the 16 above it, past ports others hold, and stores only ports it
// listens on; the first port is kept for the next starts.

#include <PlatformClock/PlatformClock.h>

#include <QHostAddress>
#include <QSettings>
#include <QTcpServer>
#include <vector>

#include "StreamDeckRig.h"

namespace apptest {
namespace {

constexpr int kIntervalMs = 100;
// The first port and the 16 above it.
constexpr int kWindow = 17;
// QML timers run out on the animation driver's frames of virtual time.
constexpr int kFrameMs = 16;

// The server's state at one instant.
struct PortSample {
  uint64_t ms;  // virtual, since the interval was shortened
  int port;
  int stored;
  bool listening;
};

class StreamDeckPort : public StreamDeckTest {
 protected:
  // The shell without a mixer, its connection's retry interval shortened as
  // soon as it is loaded; the first port the server obtained.
  int startShortened() {
    startShell();
    EXPECT_TRUE(runUntil([&] { return assistant() != nullptr; }, 10'000 * kMs));
    if (assistant() == nullptr) return -1;
    onMainAdvancing([&] { assistant()->setProperty("portRetryInterval", kIntervalMs); });
    shortenedAt_ = platform::clock::nowNanos();
    const int first = serverPort();
    EXPECT_GT(first, 0);
    EXPECT_EQ(storedPort(), first);
    return first;
  }

  // The Settings object holding the connection's sdPort.
  int storedPort() const {
    QObject* connection = assistant();
    if (connection == nullptr) return -1;
    for (QObject* child : connection->findChildren<QObject*>()) {
      const QVariant port = child->property("sdPort");
      if (port.isValid()) return port.toInt();
    }
    ADD_FAILURE() << "no sdPort setting";
    return -1;
  }

  // Something listens on the local port: it cannot be bound again.
  static bool someoneListensOn(int port) {
    QTcpServer probe;
    return !probe.listen(QHostAddress::LocalHost, quint16(port));
  }

  // The server's state every virtual millisecond for the stretch, one sample
  // per change.
  std::vector<PortSample> watch(uint64_t durationMs) {
    std::vector<PortSample> changes;
    const uint64_t until = platform::clock::nowNanos() + durationMs * kMs;
    runUntil(
        [&] {
          const int port = serverPort();
          const int stored = storedPort();
          const bool listening = server()->property("listening").toBool();
          if (changes.empty() || changes.back().port != port || changes.back().stored != stored ||
              changes.back().listening != listening) {
            // Whether the server really listens, looked at once per change.
            changes.push_back({(platform::clock::nowNanos() - shortenedAt_) / kMs, port, stored,
                               listening && someoneListensOn(port)});
          }
          return platform::clock::nowNanos() >= until;
        },
        durationMs * kMs + kMs);
    return changes;
  }

  // Every sample: the stored port is the port the server listens on, inside
  // the window above the first.
  static void expectListeningInWindow(const std::vector<PortSample>& samples, int first) {
    for (const PortSample& sample : samples) {
      SCOPED_TRACE(testing::Message() << "at " << sample.ms << " ms, port " << sample.port);
      EXPECT_TRUE(sample.listening);
      EXPECT_EQ(sample.stored, sample.port);
      EXPECT_GE(sample.port, first);
      EXPECT_LT(sample.port, first + kWindow);
    }
  }

  uint64_t shortenedAt_ = 0;
};

TEST_F(StreamDeckPort, WhileNobodySpeaksThePortMovesOnePerIntervalAndWrapsInsideItsWindow) {
  const int first = startShortened();
  ASSERT_GT(first, 0);
  // Two rounds of the window and some.
  const std::vector<PortSample> samples =
      watch(uint64_t(kIntervalMs + kFrameMs) * (2 * kWindow + 3));
  expectListeningInWindow(samples, first);
  ASSERT_GE(samples.size(), size_t(2 * kWindow + 4));
  for (size_t k = 0; k < samples.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "change " << k);
    EXPECT_EQ(samples[k].port, first + int(k % kWindow));
    if (k == 0) continue;
    EXPECT_GE(samples[k].ms - samples[k - 1].ms, uint64_t(kIntervalMs));
    EXPECT_LE(samples[k].ms - samples[k - 1].ms, uint64_t(kIntervalMs + kFrameMs));
  }
}

TEST_F(StreamDeckPort, APortSomeoneElseHoldsIsSkippedAndNeverStored) {
  const int first = startShortened();
  ASSERT_GT(first, 0);
  // A port of the window the server would come to, taken by the test.
  QTcpServer taken;
  int takenPort = 0;
  for (int k = 3; k < kWindow && takenPort == 0; ++k)
    if (taken.listen(QHostAddress::LocalHost, quint16(first + k))) takenPort = first + k;
  ASSERT_NE(takenPort, 0);
  const std::vector<PortSample> samples = watch(uint64_t(kIntervalMs + kFrameMs) * (kWindow + 2));
  expectListeningInWindow(samples, first);
  std::vector<int> ports;
  for (const PortSample& sample : samples) ports.push_back(sample.port);
  std::vector<int> wanted;
  for (int k = 0; k < kWindow + 2; ++k) {
    const int port = first + k % kWindow;
    if (port != takenPort) wanted.push_back(port);
  }
  ASSERT_GE(ports.size(), wanted.size() - 1);
  ports.resize(wanted.size() - 1);
  wanted.resize(wanted.size() - 1);
  EXPECT_EQ(ports, wanted);
  // The port after the taken one comes one interval after the one before it.
  for (size_t k = 1; k < samples.size(); ++k) {
    if (samples[k].port != takenPort + 1) continue;
    EXPECT_LE(samples[k].ms - samples[k - 1].ms, uint64_t(kIntervalMs + kFrameMs));
    break;
  }
}

TEST_F(StreamDeckPort, AClientConnectingStopsTheMovesAndThePortStaysStored) {
  const int first = startShortened();
  ASSERT_GT(first, 0);
  runFor((uint64_t(kIntervalMs + kFrameMs) * 2 + kIntervalMs / 2) * kMs);
  const int port = serverPort();
  EXPECT_EQ(port, first + 2);
  ASSERT_NE(connectClient(), nullptr);
  const std::vector<PortSample> samples = watch(uint64_t(kIntervalMs + kFrameMs) * 10);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].port, port);
  EXPECT_EQ(samples[0].stored, port);
  EXPECT_TRUE(samples[0].listening);
  // Written through to the application's settings store.
  runFor(2000 * kMs);
  QSettings settings;
  settings.sync();
  EXPECT_EQ(settings.value("sdPort").toInt(), port);
}

// Stored beside the port, the first port the server ever obtained keeps the
// window where it was at the next start, wherever the port had moved to.
TEST_F(StreamDeckPort, TheWindowStaysOnTheFirstPortEverObtainedAcrossStarts) {
  int first = 0;
  {
    QTcpServer free;
    ASSERT_TRUE(free.listen(QHostAddress::LocalHost));
    first = free.serverPort();
  }
  ASSERT_LT(first + kWindow, 65536);
  const int last = first + kWindow - 1;
  storeSettings({{"sdPort", last}, {"sdFirstPort", first}});
  EXPECT_EQ(startShortened(), last);
  const std::vector<PortSample> samples = watch(uint64_t(kIntervalMs + kFrameMs) * 3);
  ASSERT_GE(samples.size(), 3u);
  EXPECT_EQ(samples[0].port, last);
  EXPECT_EQ(samples[1].port, first);
  EXPECT_EQ(samples[2].port, first + 1);
  runFor(2000 * kMs);
  QSettings settings;
  settings.sync();
  EXPECT_EQ(settings.value("sdFirstPort").toInt(), first);
}

TEST_F(StreamDeckPort, TheFirstPortObtainedIsStoredBesideThePort) {
  const int first = startShortened();
  ASSERT_GT(first, 0);
  runFor((uint64_t(kIntervalMs + kFrameMs) * 2 + kIntervalMs / 2) * kMs);
  EXPECT_EQ(serverPort(), first + 2);
  // The settings are written once the port stays.
  ASSERT_NE(connectClient(), nullptr);
  runFor(2000 * kMs);
  QSettings settings;
  settings.sync();
  EXPECT_EQ(settings.value("sdFirstPort").toInt(), first);
  EXPECT_EQ(settings.value("sdPort").toInt(), first + 2);
}

TEST_F(StreamDeckPort, AStoredPortIsListenedOnAtTheNextStart) {
  // A free port, given back by the test.
  int stored = 0;
  {
    QTcpServer free;
    ASSERT_TRUE(free.listen(QHostAddress::LocalHost));
    stored = free.serverPort();
  }
  storeSettings({{"sdPort", stored}});
  startShell();
  ASSERT_TRUE(runUntil([&] { return assistant() != nullptr; }, 10'000 * kMs));
  EXPECT_EQ(serverPort(), stored);
  EXPECT_TRUE(someoneListensOn(stored));
  ASSERT_NE(connectClient(), nullptr);
}

}  // namespace
}  // namespace apptest
