/*
 * Checks when a periodic worker runs, wakes, stops and restarts, on a virtual clock that the tests
 * advance by hand. CountingThread counts its finished steps under a mutex; a test waits for a
 * count, then for the thread to park on the clock, and only then moves time, which keeps the
 * expected counts exact. A hook called inside the step lets a test wake, stop or block the loop
 * from the worker's own thread. The hook is set before start(), since the worker reads it without
 * a lock.
 */
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "IntervalThread.h"

namespace clk = platform::clock;

namespace {

// advance() takes nanoseconds, so 50 * kMs spans the period of a thread built with 50.
constexpr uint64_t kMs = 1'000'000;
// Only a guard against a test that would otherwise hang; nothing waits it out.
constexpr auto kGuard = std::chrono::seconds(10);

class CountingThread : public IntervalThread {
 public:
  explicit CountingThread(int periodMs) : IntervalThread(periodMs, "Test") {}
  // Ends the loop while run() and the members it uses still exist; by the time the base destructor
  // runs they would be gone.
  ~CountingThread() override { stop(); }

  int runs() {
    std::lock_guard guard(mutex_);
    return runs_;
  }
  bool waitForRuns(int count) {
    std::unique_lock lock(mutex_);
    // A count already reached satisfies this at once, so a run that finished before the call is
    // not missed.
    return changed_.wait_for(lock, kGuard, [&] { return runs_ >= count; });
  }
  // Called inside run(), with the run's number.
  std::function<void(int)> during;
  using IntervalThread::lock_;

 protected:
  // Counted once the step is done, so a waiter sees its effects.
  void run() override {
    // runs() has released mutex_ before the hook is called, so the hook can block or call stop()
    // while the test thread still reads the count.
    if (during) during(runs() + 1);
    std::lock_guard guard(mutex_);
    ++runs_;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int runs_ = 0;
};

class IntervalThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override { clk::useRealClock(); }

  // Started, first run done and parked on the clock again.
  static void startAndSettle(CountingThread& thread) {
    thread.start();
    ASSERT_TRUE(thread.waitForRuns(1));
    ASSERT_TRUE(clk::waitForWaiters(1));
  }
};

TEST_F(IntervalThreadTest, RunsOncePerPeriod) {
  CountingThread thread(50);
  EXPECT_FALSE(thread.isRunning());
  startAndSettle(thread);
  EXPECT_TRUE(thread.isRunning());
  EXPECT_EQ(thread.runs(), 1);
  clk::advance(49 * kMs);
  EXPECT_EQ(thread.runs(), 1);
  clk::advance(1 * kMs);
  EXPECT_EQ(thread.runs(), 2);
  // 500 ms hold ten periods of 50, so 2 + 10 = 12. The count is read without waiting, which relies
  // on advance() returning after the due runs are done.
  clk::advance(500 * kMs);
  EXPECT_EQ(thread.runs(), 12);
}

TEST_F(IntervalThreadTest, WakeRunsAtOnceAndRestartsThePeriod) {
  CountingThread thread(50);
  startAndSettle(thread);
  clk::advance(30 * kMs);
  thread.wake();
  ASSERT_TRUE(thread.waitForRuns(2));
  ASSERT_TRUE(clk::waitForWaiters(1));
  // The wake came at 30 ms, so the next run is due at 30 + 50 = 80. Had the old period been kept,
  // a run at 50 would already be counted here at 79.
  clk::advance(49 * kMs);
  EXPECT_EQ(thread.runs(), 2);
  clk::advance(1 * kMs);
  EXPECT_EQ(thread.runs(), 3);
}

TEST_F(IntervalThreadTest, WithoutPeriodRunsOnlyWhenWoken) {
  CountingThread thread(IntervalThread::kNoPeriod);
  startAndSettle(thread);
  clk::advance(10'000 * kMs);
  EXPECT_EQ(thread.runs(), 1);
  thread.wake();
  ASSERT_TRUE(thread.waitForRuns(2));
}

TEST_F(IntervalThreadTest, WakeDuringRunIsNotLost) {
  CountingThread thread(IntervalThread::kNoPeriod);
  thread.during = [&](int number) {
    if (number == 1) thread.wake();
  };
  thread.start();
  // Without a period only the wake that came during the first run can bring
  // the second.
  EXPECT_TRUE(thread.waitForRuns(2));
}

TEST_F(IntervalThreadTest, EveryWakeIsFollowedByARun) {
  constexpr int kWakes = 5000;
  std::atomic<int> posted{0};
  std::atomic<int> seen{0};
  CountingThread thread(IntervalThread::kNoPeriod);
  thread.during = [&](int) { seen = posted.load(); };
  thread.start();
  std::thread waker([&] {
    for (int i = 0; i < kWakes; ++i) {
      // Posted before the wake, so the run that follows this wake reads a count that includes it.
      // Several wakes may share one run; the test asks only that seen reaches 5000.
      ++posted;
      thread.wake();
    }
  });
  waker.join();
  // The last wake must bring one more run that sees every post.
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (seen.load() != kWakes && std::chrono::steady_clock::now() < deadline) {
    thread.waitForRuns(thread.runs() + 1);
  }
  EXPECT_EQ(seen.load(), kWakes);
}

TEST_F(IntervalThreadTest, StopEndsTheLoopAndJoins) {
  CountingThread thread(50);
  startAndSettle(thread);
  EXPECT_FALSE(thread.isStop());
  thread.stop();
  EXPECT_TRUE(thread.isStop());
  EXPECT_FALSE(thread.isRunning());
  EXPECT_EQ(clk::pendingWaiters(), 0u);
  clk::advance(500 * kMs);
  EXPECT_EQ(thread.runs(), 1);
}

TEST_F(IntervalThreadTest, StopWaitsForTheRunningStepAndItsLock) {
  std::mutex gate;
  std::condition_variable gateChanged;
  bool inside = false;
  bool release = false;
  CountingThread thread(IntervalThread::kNoPeriod);
  thread.during = [&](int) {
    std::lock_guard held(thread.lock_);
    std::unique_lock lock(gate);
    inside = true;
    gateChanged.notify_all();
    gateChanged.wait_for(lock, kGuard, [&] { return release; });
  };
  thread.start();
  {
    std::unique_lock lock(gate);
    ASSERT_TRUE(gateChanged.wait_for(lock, kGuard, [&] { return inside; }));
  }
  // stop() blocks until the step ends, so it gets a thread of its own; this one has to stay free
  // to open the gate.
  std::thread stopper([&] { thread.stop(); });
  {
    std::lock_guard lock(gate);
    release = true;
    gateChanged.notify_all();
  }
  stopper.join();
  EXPECT_FALSE(thread.isRunning());
  EXPECT_EQ(thread.runs(), 1);
  // The step's lock was released when the thread ended.
  std::lock_guard free(thread.lock_);
}

// The thread cannot join itself: the loop ends after that run, and a later
// start() joins it and begins afresh.
TEST_F(IntervalThreadTest, StopFromItsOwnRunEndsTheLoopUntilStartedAgain) {
  CountingThread thread(50);
  thread.during = [&](int number) {
    if (number == 2) thread.stop();
  };
  const size_t parked = clk::pendingWaiters();
  thread.start();
  ASSERT_TRUE(thread.waitForRuns(1));
  ASSERT_TRUE(clk::waitForWaiters(parked + 1));
  clk::advance(50 * kMs);
  EXPECT_TRUE(thread.isStop());
  clk::advance(500 * kMs);
  EXPECT_EQ(thread.runs(), 2);

  thread.start();
  ASSERT_TRUE(thread.waitForRuns(3));
  EXPECT_FALSE(thread.isStop());
  EXPECT_TRUE(thread.isRunning());
  thread.stop();
  EXPECT_FALSE(thread.isRunning());
}

TEST_F(IntervalThreadTest, StartAfterStopRunsAFreshLoop) {
  CountingThread thread(50);
  startAndSettle(thread);
  thread.stop();
  const size_t parked = clk::pendingWaiters();
  thread.start();
  // The count belongs to the object and survives the restart: one run before the stop, so the
  // fresh loop's first is number 2.
  ASSERT_TRUE(thread.waitForRuns(2));
  ASSERT_TRUE(clk::waitForWaiters(parked + 1));
  EXPECT_TRUE(thread.isRunning());
  EXPECT_FALSE(thread.isStop());
  clk::advance(49 * kMs);
  EXPECT_EQ(thread.runs(), 2) << "the stop's wake does not carry over";
  clk::advance(1 * kMs);
  EXPECT_EQ(thread.runs(), 3);
}

TEST_F(IntervalThreadTest, StopWithoutStartIsHarmless) {
  CountingThread thread(20);
  // The destructor calls stop() once more, so a repeated stop is covered too.
  thread.stop();
  EXPECT_FALSE(thread.isRunning());
  EXPECT_TRUE(thread.isStop());
}

}  // namespace
