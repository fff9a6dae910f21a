// Socket notifiers on the clock event dispatcher: descriptors end the clock
// wait when ready and are activated on the loop's thread, under the virtual
// clock with the same outcome every run.

#include <PlatformClock/PlatformClock.h>
#include <PlatformClockTesting/VirtualTrace.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VirtualTimeApplication.h"

namespace clk = platform::clock;

namespace {

using Trace = platform::clock::testing::VirtualTrace;

// A QCoreApplication on the dispatcher and the virtual clock, which nothing
// advances: only the descriptors can move the loop on.
template <class SetUp>
void runOnVirtualTime(SetUp setUp) {
  VirtualTimeApplication app;
  setUp();
  QCoreApplication::exec();
}

std::vector<std::string> exchangeOverLoopback() {
  Trace trace;
  runOnVirtualTime([&] {
    auto* server = new QTcpServer(QCoreApplication::instance());
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost));
    auto* client = new QTcpSocket(QCoreApplication::instance());
    const QThread* loopThread = QThread::currentThread();
    QObject::connect(server, &QTcpServer::newConnection, [&trace, server, loopThread] {
      QTcpSocket* peer = server->nextPendingConnection();
      trace.add(QThread::currentThread() == loopThread ? "accepted" : "accepted elsewhere");
      QObject::connect(peer, &QTcpSocket::readyRead, [&trace, peer] {
        if (!peer->canReadLine()) return;
        trace.add("server got " + peer->readLine().trimmed().toStdString());
        peer->write("pong\n");
      });
    });
    QObject::connect(client, &QTcpSocket::connected, [&trace, client] {
      trace.add("connected");
      client->write("ping\n");
    });
    QObject::connect(client, &QTcpSocket::readyRead, [&trace, client] {
      if (!client->canReadLine()) return;
      trace.add("client got " + client->readLine().trimmed().toStdString());
      client->disconnectFromHost();
    });
    QObject::connect(client, &QTcpSocket::disconnected, [&trace] {
      trace.add("disconnected");
      QCoreApplication::quit();
    });
    client->connectToHost(QHostAddress::LocalHost, server->serverPort());
  });
  return trace.lines();
}

TEST(SocketNotifiers, ALoopbackServerAndClientExchangeLinesOnTheLoopThreadTheSameWayEveryRun) {
  const std::vector<std::string> first = exchangeOverLoopback();
  // The accept and the connect complete apart; which is seen first is the
  // kernel's business, so only the rest is compared line by line.
  ASSERT_EQ(first.size(), 5u);
  std::vector<std::string> sorted = first;
  std::sort(sorted.begin(), sorted.begin() + 2);
  EXPECT_EQ(sorted, (std::vector<std::string>{"0 accepted", "0 connected", "0 server got ping",
                                              "0 client got pong", "0 disconnected"}));
  for (int run = 1; run < 5; ++run) {
    std::vector<std::string> again = exchangeOverLoopback();
    std::sort(again.begin(), again.begin() + std::min<ptrdiff_t>(2, ptrdiff_t(again.size())));
    EXPECT_EQ(again, sorted) << "run " << run;
  }
}

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds.data()), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::array<int, 2> fds{};
};

TEST(SocketNotifiers, ANotifierRemovedByAnotherOnesHandlerIsNotActivated) {
  Pipe first;
  Pipe second;
  int firstActivations = 0;
  bool secondActivated = false;
  runOnVirtualTime([&] {
    auto* one =
        new QSocketNotifier(first.fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    auto* two =
        new QSocketNotifier(second.fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(one, &QSocketNotifier::activated, [&, one, two] {
      ++firstActivations;
      delete two;
      one->setEnabled(false);
      QCoreApplication::quit();
    });
    QObject::connect(two, &QSocketNotifier::activated, [&] { secondActivated = true; });
    EXPECT_EQ(::write(first.fds[1], "x", 1), 1);
    EXPECT_EQ(::write(second.fds[1], "x", 1), 1);
  });
  EXPECT_EQ(firstActivations, 1);
  EXPECT_FALSE(secondActivated);
}

// The loop sleeps on the clock with a timer due; a descriptor that becomes
// ready meanwhile ends that wait at once, before the timer's time.
TEST(SocketNotifiers, ADescriptorReadyWhileTheLoopWaitsEndsTheWaitWithoutTheClockMoving) {
  Pipe pipe;
  Trace trace(1'000'000);
  std::thread writer;
  runOnVirtualTime([&] {
    auto* notifier =
        new QSocketNotifier(pipe.fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [&, notifier] {
      trace.add("readable");
      notifier->setEnabled(false);
      QCoreApplication::quit();
    });
    QTimer::singleShot(1000, [&] { trace.add("timer"); });
    const std::thread::id loop = std::this_thread::get_id();
    writer = std::thread([&pipe, loop] {
      EXPECT_TRUE(clk::waitForThread(loop));
      EXPECT_EQ(::write(pipe.fds[1], "x", 1), 1);
    });
  });
  writer.join();
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"0 readable"});
}

// The watcher keeps its poll from one wait to the next while nothing is
// ready. A post ends a wait with the watcher in that poll; a notifier made
// by the posted call is watched in the loop's next wait.
TEST(SocketNotifiers, ANotifierMadeBetweenTwoWaitsEndsTheNextOne) {
  Pipe quiet;
  Pipe later;
  Trace trace(1'000'000);
  std::thread poster;
  std::thread writer;
  runOnVirtualTime([&] {
    new QSocketNotifier(quiet.fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    const std::thread::id loop = std::this_thread::get_id();
    poster = std::thread([&, loop] {
      EXPECT_TRUE(clk::waitForThread(loop));
      QMetaObject::invokeMethod(QCoreApplication::instance(), [&, loop] {
        auto* notifier =
            new QSocketNotifier(later.fds[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [&, notifier] {
          trace.add("readable");
          notifier->setEnabled(false);
          QCoreApplication::quit();
        });
        writer = std::thread([&later, loop] {
          EXPECT_TRUE(clk::waitForThread(loop));
          EXPECT_EQ(::write(later.fds[1], "x", 1), 1);
        });
      });
    });
  });
  poster.join();
  writer.join();
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"0 readable"});
}

}  // namespace
