// A Qt main loop on the virtual clock: its timers, the CF run loop it hosts
// and other threads' sleeps all keep exact virtual times, in the same order
// in every run.

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFRunLoop.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClockTesting/VirtualTrace.h>
#include <PlatformQt/ClockEventDispatcher.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VirtualTimeApplication.h"

namespace clk = platform::clock;

namespace {

// One millisecond in the clock's nanoseconds; a trace made with it stamps its lines in
// milliseconds.
constexpr uint64_t kMs = 1'000'000;

using Trace = platform::clock::testing::VirtualTrace;

// A Qt application whose main loop is driven by a second thread: it starts a
// virtual timeline, waits for the main thread to sleep in the loop, runs
// drive() and quits the application.
class QtOnVirtualTime {
 public:
  // Must be called on the main thread. The two promises fix the order: the virtual clock exists
  // before the dispatcher is made, and setUp() has registered its timers at time 0 before drive()
  // can move the clock.
  template <class Drive>
  void run(std::function<void()> setUp, Drive drive) {
    std::promise<void> clockReady;
    std::promise<QCoreApplication*> appReady;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread driver([&] {
      clk::useVirtualClock();
      clockReady.set_value();
      QCoreApplication* app = appReady.get_future().get();
      // Advancing before the main thread sleeps in the loop would race with its first pass.
      EXPECT_TRUE(clk::waitForThread(mainThread));
      drive();
      QCoreApplication::postEvent(app, new QEvent(QEvent::Quit));
    });
    clockReady.get_future().wait();
    QCoreApplication::setEventDispatcher(new platform::qt::ClockEventDispatcher);
    int argc = 1;
    // QCoreApplication keeps references to argc and argv, so they are declared outside its scope.
    char name[] = "platform_qt_test";
    char* argv[] = {name, nullptr};
    {
      QCoreApplication app(argc, argv);
      setUp();
      appReady.set_value(&app);
      app.exec();
      // Joined while app still exists, since the driver posts to it; the real clock returns only
      // after the application is gone.
      driver.join();
    }
    clk::useRealClock();
  }
};

// A repeating timer on the main run loop, first due one interval from now. CF copies the context
// but merely points at the trace, which must outlive the timer.
struct CFTimer {
  CFTimer(Trace& trace, CFTimeInterval interval) {
    CFRunLoopTimerContext context{};
    context.info = &trace;
    timer = CFRunLoopTimerCreate(
        kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + interval, interval, 0, 0,
        [](CFRunLoopTimerRef, void* info) { static_cast<Trace*>(info)->add("cf 25"); }, &context);
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);
  }
  ~CFTimer() {
    // Invalidating takes the timer off the run loop; the release then drops the reference from the
    // create call.
    CFRunLoopTimerInvalidate(timer);
    CFRelease(timer);
  }
  CFRunLoopTimerRef timer;
};

std::vector<std::string> runTimersForOneSecond() {
  Trace trace(kMs);
  std::unique_ptr<QTimer> qtTimer;
  std::unique_ptr<CFTimer> cfTimer;
  std::thread worker;
  QtOnVirtualTime().run(
      [&] {
        qtTimer = std::make_unique<QTimer>();
        qtTimer->setInterval(40);
        QObject::connect(qtTimer.get(), &QTimer::timeout, [&] { trace.add("qt 40"); });
        qtTimer->start();
        cfTimer = std::make_unique<CFTimer>(trace, 0.025);
        worker = std::thread([&] {
          // 100 sleeps of 10 ms end exactly at 1000 ms, the time the driver advances to.
          for (int i = 0; i < 100; ++i) {
            clk::sleepFor(10 * kMs);
            trace.add("worker 10");
          }
        });
      },
      [&] {
        // run() has waited for the main thread only. The worker too must be in its first sleep at
        // time 0, or its wake-ups would start late.
        EXPECT_TRUE(clk::waitForThread(worker.get_id()));
        clk::advance(1000 * kMs);
      });
  // The trace is read only after the worker can no longer add to it.
  worker.join();
  qtTimer.reset();
  cfTimer.reset();
  return trace.lines();
}

TEST(ClockEventDispatcher, TimersOfQtCFAndThreadsGiveTheSameExactTraceInEveryRun) {
  const std::vector<std::string> first = runTimersForOneSecond();
  // In 1000 ms the 40 ms timer fires 25 times, the 25 ms timer 40 times and the worker wakes 100
  // times.
  ASSERT_EQ(first.size(), 25u + 40u + 100u);
  for (const std::string& line : first) {
    // A line is the time, then a label ending in the period: "75 cf 25" gives 75 % 25 == 0. A late
    // firing would leave a remainder.
    const size_t space = line.find(' ');
    const int at = std::stoi(line.substr(0, space));
    const int period = std::stoi(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(at % period, 0) << line;
  }
  EXPECT_EQ(first.back().substr(0, 5), "1000 ");
  for (int run = 1; run < 10; ++run) EXPECT_EQ(runTimersForOneSecond(), first) << "run " << run;
}

TEST(ClockEventDispatcher, SingleShotsAndStartTimerFireAtTheirTimesAndStopWhenKilled) {
  Trace trace(kMs);
  struct Ticker : QObject {
    explicit Ticker(Trace& t) : trace(t) {}
    void timerEvent(QTimerEvent* event) override {
      trace.add("tick 7");
      // Stops itself at 21 ms. The clock runs on to 100 ms, so a timer that survived would add a
      // line at 28.
      if (++ticks == 3) killTimer(event->timerId());
    }
    Trace& trace;
    int ticks = 0;
  };
  std::unique_ptr<Ticker> ticker;
  QtOnVirtualTime().run(
      [&] {
        QTimer::singleShot(15, [&] { trace.add("single 15"); });
        QTimer::singleShot(0, [&] { trace.add("single 0"); });
        ticker = std::make_unique<Ticker>(trace);
        // Qt lets very coarse timers keep only whole-second accuracy; here 7 ms is still expected
        // to be exact.
        ticker->startTimer(7, Qt::VeryCoarseTimer);
      },
      [&] { clk::advance(100 * kMs); });
  ticker.reset();
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"0 single 0", "7 tick 7", "14 tick 7",
                                                     "15 single 15", "21 tick 7"}));
}

// Events rather than queued calls: the queued call's reference count lives
// in Qt, where ThreadSanitizer cannot see it.
struct Receiver : QObject {
  explicit Receiver(Trace& t) : trace(t) {}
  bool event(QEvent* event) override {
    // Other events keep QObject's handling, so that only the posted one is traced.
    if (event->type() != QEvent::User) return QObject::event(event);
    trace.add("posted");
    return true;
  }
  Trace& trace;
};

TEST(ClockEventDispatcher, EventPostedFromAnotherThreadRunsWithoutTheClockMoving) {
  Trace trace(kMs);
  std::unique_ptr<Receiver> receiver;
  QtOnVirtualTime().run([&] { receiver = std::make_unique<Receiver>(trace); },
                        [&] {
                          QCoreApplication::postEvent(receiver.get(), new QEvent(QEvent::User));
                          // Moves no time, but the check after it, still on the driver's thread,
                          // needs the event to have been handled when this returns.
                          clk::advance(0);
                          EXPECT_EQ(trace.lines(), std::vector<std::string>{"0 posted"});
                        });
  receiver.reset();
}

// An exit from another thread interrupts the dispatcher just before the main
// loop enters its next pass: that pass must not wait.
TEST(ClockEventDispatcher, AnInterruptBeforeAPassEndsThatPassWithoutWaiting) {
  {
    VirtualTimeApplication app;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> returned{false};
    std::atomic<bool> waited{false};
    // Keeps a failure from hanging the test: if the main thread is seen asleep in the pass, this
    // records it and wakes the run loop. Otherwise it looks again every 10 ms until the pass has
    // returned.
    std::thread rescuer([&] {
      while (!returned) {
        if (clk::waitForThread(mainThread, std::chrono::milliseconds(10))) {
          waited = true;
          CFRunLoopWakeUp(CFRunLoopGetMain());
          return;
        }
      }
    });
    // The interrupt comes before the pass and nothing else is pending, so it alone must keep
    // WaitForMoreEvents from sleeping.
    QCoreApplication::eventDispatcher()->interrupt();
    QCoreApplication::eventDispatcher()->processEvents(QEventLoop::WaitForMoreEvents);
    returned = true;
    rescuer.join();
    EXPECT_FALSE(waited.load()) << "the pass waited for more events";
  }
}

}  // namespace
