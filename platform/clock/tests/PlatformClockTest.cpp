/*
 * Checks sleeps, condition waits and notifies, first on virtual time and then on the real clock.
 * The virtual tests commonly start a thread, wait until it is parked, advance the clock and look
 * at the result. The wait in the middle matters: a thread that had not yet parked could work out
 * its deadline from the time after the advance. Results can often be read before the join, as an
 * advance returns only when the threads it woke have parked again or ended.
 */
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace clk = platform::clock;

namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kS = 1'000'000'000;

class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    clk::useVirtualClock();
    // Deadlines in the tests are given relative to this start time.
    start_ = clk::nowNanos();
  }
  void TearDown() override { clk::useRealClock(); }

  uint64_t start_ = 0;
};

TEST_F(VirtualClock, StartsAtTheGivenTimeAndMovesOnlyByAdvance) {
  EXPECT_EQ(start_, clk::kVirtualStart);
  // Starting again replaces the timeline, so time may jump back here, from the default start to
  // 42, though no advance can do that.
  clk::useVirtualClock(42);
  EXPECT_EQ(clk::nowNanos(), 42u);
  clk::advance(8);
  EXPECT_EQ(clk::nowNanos(), 50u);
  clk::advanceTo(20);
  EXPECT_EQ(clk::nowNanos(), 50u) << "time never goes back";
  // The sum saturates instead of wrapping round to an early deadline.
  EXPECT_EQ(clk::deadlineAfter(clk::kNever), clk::kNever);
}

TEST_F(VirtualClock, SleeperWakesWhenTheClockReachesItsDeadline) {
  std::atomic<uint64_t> wokeAt{0};
  std::thread sleeper([&] {
    clk::sleepFor(3 * kS);
    wokeAt = clk::nowNanos();
  });
  ASSERT_TRUE(clk::waitForThread(sleeper.get_id()));

  // Leaves the clock at 2.999 s, 1 ms short of the deadline.
  clk::advance(3 * kS - kMs);
  EXPECT_EQ(wokeAt.load(), 0u);
  EXPECT_EQ(clk::pendingWaiters(), 1u);

  clk::advance(kMs);
  // The advance returns only once the woken thread has moved on.
  EXPECT_EQ(wokeAt.load(), start_ + 3 * kS);
  sleeper.join();
}

// The deadlines are deliberately out of order, so waking in the order of parking or of starting
// would fail.
TEST_F(VirtualClock, SleepersOnSeveralThreadsWakeInDeadlineOrderAtTheirDeadlines) {
  const uint64_t deadlinesMs[] = {5, 1, 4, 2, 3};
  std::mutex mutex;
  std::vector<std::pair<uint64_t, uint64_t>> woken;  // deadline, time of waking
  std::vector<std::thread> sleepers;
  for (uint64_t ms : deadlinesMs) {
    sleepers.emplace_back([&, ms] {
      clk::sleepUntil(start_ + ms * kMs);
      std::lock_guard lock(mutex);
      woken.emplace_back(ms, clk::nowNanos());
    });
  }
  // A count is enough here: all deadlines differ, so the order in which the threads park has no
  // effect.
  ASSERT_TRUE(clk::waitForWaiters(std::size(deadlinesMs)));

  clk::advance(10 * kMs);

  // Read without the mutex: every sleeper has added its entry and ended by the time the advance
  // returns.
  ASSERT_EQ(woken.size(), std::size(deadlinesMs));
  for (size_t i = 0; i < woken.size(); ++i) {
    // Sorted by waking, the deadlines must read 1, 2, 3, 4, 5.
    EXPECT_EQ(woken[i].first, i + 1);
    EXPECT_EQ(woken[i].second, start_ + woken[i].first * kMs);
  }
  EXPECT_EQ(clk::nowNanos(), start_ + 10 * kMs);
  for (std::thread& sleeper : sleepers) sleeper.join();
}

// The second sleep begins only after the first has ended, in the middle of the advance. The
// advance must therefore let the thread park again before it looks for the next deadline, or it
// would run on to 3 s and the second time would be wrong.
TEST_F(VirtualClock, ThreadSleepingTwiceWakesTwiceInOrderWithinOneAdvance) {
  std::vector<uint64_t> woken;
  std::thread sleeper([&] {
    clk::sleepUntil(start_ + 1 * kS);
    woken.push_back(clk::nowNanos());
    clk::sleepUntil(start_ + 2 * kS);
    woken.push_back(clk::nowNanos());
  });
  ASSERT_TRUE(clk::waitForThread(sleeper.get_id()));

  clk::advance(3 * kS);
  sleeper.join();

  EXPECT_EQ(woken, (std::vector<uint64_t>{start_ + 1 * kS, start_ + 2 * kS}));
  EXPECT_EQ(clk::nowNanos(), start_ + 3 * kS);
}

struct PeriodicCase {
  uint64_t period;
  uint64_t advanceBy;
  int wakes;
};

TEST_F(VirtualClock, PeriodicLoopWakesOncePerPeriodOfOneLongAdvance) {
  // A period of 3 ms within 10 ms wakes at 3, 6 and 9 ms, as 12 ms lies beyond. A deadline exactly
  // at the end of the advance counts, which gives 100 in the first case, while one nanosecond
  // short gives none in the last.
  const PeriodicCase cases[] = {
      {1 * kMs, 100 * kMs, 100},
      {3 * kMs, 10 * kMs, 3},
      {1 * kS, 1 * kS - 1, 0},
  };
  for (const PeriodicCase& c : cases) {
    std::atomic<int> wakes{0};
    std::atomic<bool> stop{false};
    std::thread loop([&] {
      while (!stop) {
        clk::sleepFor(c.period);
        ++wakes;
      }
    });
    ASSERT_TRUE(clk::waitForThread(loop.get_id()));

    clk::advance(c.advanceBy);
    EXPECT_EQ(wakes.load(), c.wakes) << "period " << c.period << " advanced by " << c.advanceBy;

    stop = true;
    // The loop is asleep and sees the stop only on waking. What is left of its sleep is at most
    // one period: after 10 ms with a period of 3 ms it is due at 12 ms, and this goes to 13 ms.
    clk::advance(c.period);
    loop.join();
  }
}

TEST_F(VirtualClock, DeadlinesAlreadyReachedReturnAtOnce) {
  // No other thread is there to advance the clock, so any of these calls that parked would hang
  // the test.
  clk::sleepUntil(start_ - 1);
  clk::sleepUntil(start_);
  clk::sleepFor(0);

  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  EXPECT_FALSE(clk::waitUntil(lock, cv, start_, [] { return false; }));
  EXPECT_TRUE(lock.owns_lock());
  EXPECT_EQ(clk::nowNanos(), start_);
}

enum class Action { None, Notify, NotifyWithoutChange, Advance };

// The first and then actions run in that order once the waiter is parked; returnsAfter is the
// virtual time from the start of the case to the return of the wait.
struct TimedWaitCase {
  const char* name;
  bool readyBefore;
  Action first;
  Action then;
  bool result;
  uint64_t returnsAfter;
};

TEST_F(VirtualClock, TimedConditionWaitEndsByNotifyOrDeadline) {
  const TimedWaitCase cases[] = {
      {"condition already true", true, Action::None, Action::None, true, 0},
      {"notified before the deadline", false, Action::Notify, Action::None, true, 0},
      {"deadline reached", false, Action::Advance, Action::None, false, 1 * kS},
      {"notified without change, then deadline", false, Action::NotifyWithoutChange,
       Action::Advance, false, 1 * kS},
  };
  for (const TimedWaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have moved the clock by 2 s, so each case starts again from the same
    // time.
    clk::useVirtualClock(start_);
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = c.readyBefore;
    std::atomic<bool> returned{false};
    // Starts as the opposite of what is expected, so a waiter that never stored its result would
    // fail the check.
    bool result = !c.result;
    uint64_t returnedAt = 0;
    std::thread waiter([&] {
      std::unique_lock lock(mutex);
      result = clk::waitFor(lock, cv, 1 * kS, [&] { return ready; });
      returnedAt = clk::nowNanos();
      returned = true;
    });
    // With the condition already true the thread may end without ever parking, and waiting for it
    // would fail.
    if (!c.readyBefore) {
      ASSERT_TRUE(clk::waitForThread(waiter.get_id()));
    }
    for (Action action : {c.first, c.then}) {
      // Goes 1 s beyond the deadline, which shows that the waiter sees the time of its deadline
      // and not the target of the advance.
      if (action == Action::Advance) clk::advance(2 * kS);
      if (action == Action::Notify || action == Action::NotifyWithoutChange) {
        std::lock_guard lock(mutex);
        ready = action == Action::Notify;
        clk::notifyAll(cv);
      }
      if (action == Action::NotifyWithoutChange) {
        // The waiter checks its condition, finds it still false and waits on with its first
        // deadline, which the next action then reaches.
        EXPECT_FALSE(returned.load());
      }
    }
    // The join comes first because result and returnedAt are plain variables written by the
    // waiter.
    waiter.join();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(returnedAt, start_ + c.returnsAfter);
  }
}

TEST_F(VirtualClock, UntimedWaitOutlastsAnyAdvanceAndEndsOnNotify) {
  std::mutex mutex;
  std::condition_variable cv;
  bool ready = false;
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    clk::wait(lock, cv, [&] { return ready; });
    returned = true;
  });
  ASSERT_TRUE(clk::waitForThread(waiter.get_id()));

  clk::advance(3600 * kS);
  EXPECT_FALSE(returned.load());
  // Without a deadline the wait still counts as pending; an advance just never picks it.
  EXPECT_EQ(clk::pendingWaiters(), 1u);

  {
    std::lock_guard lock(mutex);
    ready = true;
    clk::notifyAll(cv);
  }
  waiter.join();
  EXPECT_EQ(clk::pendingWaiters(), 0u);
}

// The condition variable dies as soon as its waiter is done with it, so an
// advance that touched it late would be caught by the sanitizers.
TEST_F(VirtualClock, NotifyRacingWithTheDeadlineWakesOnceAndReleasesTheWaiter) {
  // Owned jointly by the test, the waiter and the notifier; whichever lets go last destroys the
  // mutex and the condition variable.
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
  };
  for (int round = 0; round < 200; ++round) {
    auto shared = std::make_shared<Shared>();
    const uint64_t deadline = clk::nowNanos() + kMs;
    std::atomic<bool> result{false};
    std::atomic<uint64_t> returnedAt{0};
    std::thread waiter([&result, &returnedAt, deadline, shared]() mutable {
      {
        std::unique_lock lock(shared->mutex);
        result = clk::waitUntil(lock, shared->cv, deadline, [&] { return shared->ready; });
        returnedAt = clk::nowNanos();
      }
      // The lock is released in the block above, so the mutex is not destroyed while held if this
      // was the last owner.
      shared.reset();
    });
    ASSERT_TRUE(clk::waitForThread(waiter.get_id()));
    std::thread notifier([shared]() mutable {
      {
        std::lock_guard lock(shared->mutex);
        shared->ready = true;
        clk::notifyAll(shared->cv);
      }
      shared.reset();
    });
    // The test gives up its share before the advance, so that the two threads alone keep the
    // object alive.
    shared.reset();
    clk::advance(kMs);
    notifier.join();
    waiter.join();
    // Either side may win the race, so both results are allowed; only a timeout reported before
    // the deadline would be wrong.
    if (!result) {
      EXPECT_GE(returnedAt.load(), deadline);
    }
    EXPECT_EQ(clk::pendingWaiters(), 0u);
  }
}

// The kicker wakes at 1 ms and notifies the follower, which then sleeps until 2 ms. The notify
// must put the follower in line, or the advance could run on to 5 ms before the follower had set
// its deadline.
TEST_F(VirtualClock, AdvanceWaitsForThreadsThatAWokenThreadNotifies) {
  std::mutex mutex;
  std::condition_variable cv;
  bool kicked = false;
  std::atomic<uint64_t> followerWokeAt{0};
  std::thread follower([&] {
    {
      std::unique_lock lock(mutex);
      clk::wait(lock, cv, [&] { return kicked; });
    }
    clk::sleepFor(1 * kMs);
    followerWokeAt = clk::nowNanos();
  });
  std::thread kicker([&] {
    clk::sleepFor(1 * kMs);
    std::lock_guard lock(mutex);
    kicked = true;
    clk::notifyAll(cv);
  });
  ASSERT_TRUE(clk::waitForThread(follower.get_id()));
  ASSERT_TRUE(clk::waitForThread(kicker.get_id()));

  clk::advance(5 * kMs);

  EXPECT_EQ(followerWokeAt.load(), start_ + 2 * kMs);
  kicker.join();
  follower.join();
}

// A thread started through the clock is in line from its start, so an
// advance made right after starting it waits for its start-up work.
TEST_F(VirtualClock, AdvanceWaitsForAStartedThreadUntilItFirstWaits) {
  std::atomic<uint64_t> startedAt{0};
  std::atomic<uint64_t> wokeAt{0};
  std::thread worker = clk::startThread([&] {
    startedAt = clk::nowNanos();
    clk::sleepUntil(start_ + 10 * kMs);
    wokeAt = clk::nowNanos();
  });

  clk::advance(5 * kMs);
  // Had the advance not waited for the thread to begin and park, it could have read a time of up
  // to 5 ms after the start.
  EXPECT_EQ(startedAt.load(), start_);
  EXPECT_EQ(wokeAt.load(), 0u);
  clk::advance(5 * kMs);
  EXPECT_EQ(wokeAt.load(), start_ + 10 * kMs);
  worker.join();
}

// Exit must not trip over a thread that is still asleep on the clock.
TEST_F(VirtualClock, ProcessCanEndWhileAThreadSleeps) {
  // Detached and due only after an hour of virtual time, so it is still parked when the process
  // exits.
  std::thread([] { clk::sleepFor(3600 * kS); }).detach();
  ASSERT_TRUE(clk::waitForWaiters(1));
}

// Only lower bounds are checked, since a real sleep may last longer than asked.
TEST(RealClock, IsMonotonicAndSleepsAtLeastTheAskedTime) {
  clk::useRealClock();
  ASSERT_FALSE(clk::isVirtual());
  const uint64_t before = clk::nowNanos();
  const auto realBefore = std::chrono::steady_clock::now();

  clk::sleepFor(2 * kMs);

  EXPECT_GE(std::chrono::steady_clock::now() - realBefore, std::chrono::milliseconds(2));
  EXPECT_GE(clk::nowNanos(), before + 2 * kMs);

  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  const auto waitBefore = std::chrono::steady_clock::now();
  EXPECT_FALSE(clk::waitFor(lock, cv, 2 * kMs, [] { return false; }));
  EXPECT_GE(std::chrono::steady_clock::now() - waitBefore, std::chrono::milliseconds(2));
}

TEST(RealClock, TimedWaitEndsOnNotify) {
  clk::useRealClock();
  std::mutex mutex;
  std::condition_variable cv;
  bool ready = false;
  std::thread notifier([&] {
    std::lock_guard lock(mutex);
    ready = true;
    clk::notifyAll(cv);
  });
  std::unique_lock lock(mutex);
  // The notifier may be first to get the mutex, in which case the condition is already true and
  // nothing is waited for. The 60 s are only an upper limit that a working notify never comes
  // near.
  EXPECT_TRUE(clk::waitFor(lock, cv, 60 * kS, [&] { return ready; }));
  lock.unlock();
  notifier.join();
}

}  // namespace
