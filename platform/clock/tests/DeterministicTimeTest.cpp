// Virtual time gives the same trace in every run: waits due at one instant
// are released one at a time, and threads woken by a notify run in line.

#include <PlatformClock/PlatformClock.h>
#include <PlatformClockTesting/VirtualTrace.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace clk = platform::clock;

namespace {

constexpr uint64_t kUs = 1'000;
constexpr uint64_t kMs = 1'000'000;

using Trace = platform::clock::testing::VirtualTrace;

class DeterministicTime : public ::testing::Test {
 protected:
  // Each test gets a fresh timeline, and the test's own thread becomes its driver.
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override { clk::useRealClock(); }
};

// The three sleepers share one deadline, so only the order in which they parked can tell them
// apart. The first one notifies the follower, which must then run before the second sleeper is
// released, although no time passes between them.
TEST_F(DeterministicTime, EqualDeadlinesReleaseInParkOrderEachSettlingFirst) {
  Trace trace;
  std::mutex mutex;
  std::condition_variable cv;
  bool kicked = false;
  std::thread follower([&] {
    std::unique_lock lock(mutex);
    clk::wait(lock, cv, [&] { return kicked; });
    trace.add("follower");
  });
  // The follower has to be parked before anyone can kick it, as a notify puts only parked threads
  // in line.
  ASSERT_TRUE(clk::waitForThread(follower.get_id()));
  std::vector<std::thread> sleepers;
  for (const char* name : {"first", "second", "third"}) {
    sleepers.emplace_back([&, name] {
      clk::sleepUntil(clk::kVirtualStart + kMs);
      trace.add(name);
      if (std::string(name) == "first") {
        std::lock_guard lock(mutex);
        kicked = true;
        clk::notifyAll(cv);
      }
    });
    // Waiting for each sleeper before starting the next fixes the park order.
    ASSERT_TRUE(clk::waitForThread(sleepers.back().get_id()));
  }

  clk::advance(kMs);

  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"1000000 first", "1000000 follower",
                                                     "1000000 second", "1000000 third"}));
  for (std::thread& sleeper : sleepers) sleeper.join();
  follower.join();
}

// The clock stands still here, so all lines carry time 0 and the line of woken threads alone
// decides the order. A thread keeps the front place until it ends, which is why its begin and end
// stay together.
TEST_F(DeterministicTime, ThreadsWokenByOneNotifyRunOneAtATimeInTheOrderTheyParked) {
  Trace trace;
  std::mutex mutex;
  std::condition_variable cv;
  bool go = false;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 8; ++i) {
    waiters.emplace_back([&, i] {
      {
        std::unique_lock lock(mutex);
        clk::wait(lock, cv, [&] { return go; });
      }
      // Without the line, these would interleave from run to run.
      trace.add("begin " + std::to_string(i));
      // Invites a switch to another thread between the two lines; those behind must still wait.
      std::this_thread::yield();
      trace.add("end " + std::to_string(i));
    });
    ASSERT_TRUE(clk::waitForThread(waiters.back().get_id()));
  }
  {
    std::lock_guard lock(mutex);
    go = true;
    clk::notifyAll(cv);
  }
  // The driver is not in line, so it may block in these joins without holding up the waiters.
  for (std::thread& waiter : waiters) waiter.join();

  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) {
    expected.push_back("0 begin " + std::to_string(i));
    expected.push_back("0 end " + std::to_string(i));
  }
  EXPECT_EQ(trace.lines(), expected);
}

// Sixteen threads pass a token round a ring; each waits for it with a
// timeout, and the holder keeps it a while. Timeouts and passes fall on
// shared instants all the time.
std::vector<std::string> runTokenRing() {
  // Thread 0 starts with the token, so passes come at 300, 600 and 900 us. At 1000 us thread 3 is
  // asleep with the token, and threads 4 to 15 all time out at that one instant.
  constexpr int kThreads = 16;
  struct Ring {
    std::mutex mutex;
    std::condition_variable cv;
    int token = 0;
    bool stop = false;
  } ring;
  Trace trace;
  std::atomic<int> timeouts{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      std::unique_lock lock(ring.mutex);
      while (!ring.stop) {
        if (!clk::waitFor(lock, ring.cv, 1 * kMs, [&] { return ring.token == i || ring.stop; })) {
          ++timeouts;
          trace.add("timeout " + std::to_string(i));
          // Goes back to wait with a new deadline, 1 ms from now.
          continue;
        }
        if (ring.stop) break;
        // The mutex must be free during the sleep. A thread released by its timeout needs it to
        // return from its wait, and the advance would stand still until it did.
        lock.unlock();
        clk::sleepFor(300 * kUs);
        lock.lock();
        ring.token = (i + 1) % kThreads;
        trace.add("pass " + std::to_string(i));
        clk::notifyAll(ring.cv);
      }
    });
    EXPECT_TRUE(clk::waitForThread(threads.back().get_id()));
  }
  clk::advance(25 * kMs);
  {
    std::lock_guard lock(ring.mutex);
    ring.stop = true;
    // This reaches the threads waiting for the token. The holder sleeps on a condition variable of
    // its own and needs the advance below.
    clk::notifyAll(ring.cv);
  }
  clk::advance(1 * kMs);  // the holder's sleep
  for (std::thread& thread : threads) thread.join();
  trace.add("timeouts " + std::to_string(timeouts.load()));
  return trace.lines();
}

TEST_F(DeterministicTime, TokenRingGivesTheSameTraceInEveryRun) {
  const std::vector<std::string> first = runTokenRing();
  // Guards against comparing traces that are nearly empty; at 300 us each, the passes within 25 ms
  // alone come to 83.
  ASSERT_GT(first.size(), 100u);
  for (int run = 1; run < 10; ++run) {
    // Puts the clock back to its start, so that the times in the trace can match those of the
    // first run.
    clk::useVirtualClock();
    EXPECT_EQ(runTokenRing(), first) << "run " << run;
  }
}

// The leftover wait is due after 5 ms, yet an advance of 10 ms on the new timeline must not
// release it, as it belongs to an earlier epoch. A notify still does.
TEST_F(DeterministicTime, NewTimelineLeavesAnEarlierTimelinesWaitsAlone) {
  std::atomic<bool> woke{false};
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::thread leftover([&] {
    std::unique_lock lock(mutex);
    clk::waitFor(lock, cv, 5 * kMs, [&] { return done; });
    woke = true;
  });
  ASSERT_TRUE(clk::waitForThread(leftover.get_id()));

  clk::useVirtualClock();
  EXPECT_EQ(clk::pendingWaiters(), 0u);
  // The timeout is real time and is expected to run out, so it is kept short.
  EXPECT_FALSE(clk::waitForThread(leftover.get_id(), std::chrono::milliseconds(1)));
  clk::advance(10 * kMs);
  EXPECT_FALSE(woke.load());

  {
    std::lock_guard lock(mutex);
    done = true;
    clk::notifyAll(cv);
  }
  leftover.join();
  EXPECT_TRUE(woke.load());
}

// The leftover thread is woken and then blocks on a plain mutex, so it never leaves the line by
// itself. If the new timeline kept it there, the advance below would abort after 200 ms.
TEST_F(DeterministicTime, NewTimelineDropsThreadsStillInLineFromAnEarlierOne) {
  clk::setSettleLimit(std::chrono::milliseconds(200));
  std::mutex mutex;
  std::condition_variable cv;
  bool go = false;
  std::mutex held;
  held.lock();
  std::thread leftover([&] {
    std::unique_lock lock(mutex);
    clk::wait(lock, cv, [&] { return go; });
    lock.unlock();
    // Woken, so in line, and blocked where the clock cannot see it.
    std::lock_guard blocked(held);
  });
  ASSERT_TRUE(clk::waitForThread(leftover.get_id()));
  {
    std::lock_guard lock(mutex);
    go = true;
    clk::notifyAll(cv);
  }

  clk::useVirtualClock();
  std::thread sleeper([] { clk::sleepFor(1 * kMs); });
  ASSERT_TRUE(clk::waitForThread(sleeper.get_id()));
  clk::advance(1 * kMs);
  sleeper.join();
  // The leftover thread can end only once it gets this mutex, so the unlock has to come before the
  // join.
  held.unlock();
  leftover.join();
  // The limit belongs to the one timeline of the process and would carry over into later tests.
  clk::setSettleLimit(clk::kSettleLimit);
}

TEST_F(DeterministicTime, WaitForThreadWaitsForThatThreadNotForAnyWaiter) {
  // Sleeps for an hour of virtual time, so one waiter is pending throughout and a mere count of
  // waiters could not tell when the late thread has parked.
  std::thread([] { clk::sleepFor(3600 * 1'000 * kMs); }).detach();
  ASSERT_TRUE(clk::waitForWaiters(1));
  std::atomic<bool> started{false};
  std::thread late([&] {
    started = true;
    clk::sleepFor(1 * kMs);
  });
  ASSERT_TRUE(clk::waitForThread(late.get_id()));
  EXPECT_TRUE(started.load());
  EXPECT_EQ(clk::pendingWaiters(), 2u);
  clk::advance(1 * kMs);
  late.join();
}

using DeterministicTimeDeathTest = DeterministicTime;

TEST_F(DeterministicTimeDeathTest, AWokenThreadThatBlocksElsewhereAbortsTheAdvance) {
  // In this style the child process runs the test binary afresh instead of going on from a fork of
  // a process with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        clk::setSettleLimit(std::chrono::milliseconds(200));
        std::mutex outside;
        outside.lock();
        std::thread stuck([&] {
          // On waking, the thread is in line; it then blocks on the mutex, so the line stands
          // still until the limit ends the process.
          clk::sleepFor(1 * kMs);
          std::lock_guard never(outside);
        });
        clk::waitForThread(stuck.get_id());
        clk::advance(1 * kMs);
      },
      "did not wait on the clock again");
}

}  // namespace
