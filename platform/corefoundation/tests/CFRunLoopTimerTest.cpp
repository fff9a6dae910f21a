/*
 * Checks when run loop timers fire, in which modes, and what becomes of them afterwards. Fire
 * dates are set relative to now_, and time moves only through clk::advance, so each fire can be
 * tied to an exact moment. Where the loop runs on another thread, the test waits for it to sleep
 * before it advances the clock or changes a date. The remaining tests advance the clock first and
 * then make a run of 0 s, which fires what is due and returns.
 */
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "RunLoopProbe.h"

namespace clk = platform::clock;
using runloop_test::TimerProbe;

namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kS = 1'000'000'000;
// Absolute times of today resolve about 0.12 us.
constexpr double kDateTolerance = 2.5e-7;

class CFRunLoopTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clk::useVirtualClock();
    // Read after the switch to the virtual clock, because the tests compute their dates from it
    // and compare them with virtual time.
    now_ = CFAbsoluteTimeGetCurrent();
  }
  void TearDown() override { clk::useRealClock(); }

  CFAbsoluteTime now_ = 0;
};

TEST_F(CFRunLoopTimerTest, RepeatingTimerFiresOncePerIntervalOfVirtualTime) {
  constexpr int kFires = 5;
  TimerProbe probe;
  CFRunLoopTimerRef timer = probe.make(now_ + 0.25, 0.25);
  std::promise<CFRunLoopRef> loopReady;
  std::atomic<CFRunLoopRunResult> result{0};
  std::thread loop([&] {
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    loopReady.set_value(
        static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetCurrent()))));
    result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 100.0, false);
  });
  CFRunLoopRef rl = loopReady.get_future().get();
  ASSERT_TRUE(clk::waitForThread(loop.get_id()));

  for (int i = 1; i <= kFires; ++i) {
    // Each step is exactly one interval. After the first, the time is now_ + 0.25, one fire has
    // been counted and the next date is now_ + 0.50.
    clk::advance(250 * kMs);
    ASSERT_EQ(probe.count(), i);
    EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(timer), now_ + 0.25 * (i + 1), kDateTolerance);
  }
  // Five fires bring the time to 1.25 s; 249 ms more make 1.499 s, 1 ms before the sixth is due,
  // so the count must not change.
  clk::advance(249 * kMs);
  EXPECT_EQ(probe.count(), kFires);

  CFRunLoopStop(rl);
  loop.join();
  EXPECT_EQ(result.load(), kCFRunLoopRunStopped);
  CFRelease(rl);
  // Read only after the join, when the loop's thread no longer adds to the recorded dates.
  for (int i = 0; i < kFires; ++i)
    EXPECT_NEAR(probe.fires[i], now_ + 0.25 * (i + 1), kDateTolerance);
  CFRunLoopTimerInvalidate(timer);
  CFRelease(timer);
}

TEST_F(CFRunLoopTimerTest, OneShotTimerFiresOnceAndIsInvalidated) {
  TimerProbe probe;
  CFRunLoopTimerRef timer = probe.make(now_ + 1.0, 0);
  std::atomic<CFRunLoopRunResult> result{0};
  std::thread loop([&] {
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 100.0, false);
  });
  ASSERT_TRUE(clk::waitForThread(loop.get_id()));

  // Reaches the fire date but not the 100 s timeout. The join can return only because the fired
  // timer leaves the mode empty, which finishes the run.
  clk::advance(1 * kS);
  loop.join();

  EXPECT_EQ(result.load(), kCFRunLoopRunFinished) << "nothing left in the mode";
  ASSERT_EQ(probe.count(), 1);
  EXPECT_NEAR(probe.fires[0], now_ + 1.0, kDateTolerance);
  EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
  // The one reference left is the creator's; the loop gave up its own when the timer fired.
  EXPECT_EQ(CFGetRetainCount(timer), 1);
  CFRelease(timer);
}

TEST_F(CFRunLoopTimerTest, NewFireDateFromAnotherThreadReschedulesTheWaitingLoop) {
  TimerProbe probe;
  CFRunLoopTimerRef timer = probe.make(now_ + 50.0, 0);
  std::thread loop([&] {
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 100.0, false);
  });
  ASSERT_TRUE(clk::waitForThread(loop.get_id()));

  // The loop is asleep until the old date, 50 s ahead. It has to be woken to take up the new one;
  // if it slept on, the clock would stop at 1 s and the join would hang.
  CFRunLoopTimerSetNextFireDate(timer, now_ + 1.0);
  clk::advance(1 * kS);
  loop.join();

  ASSERT_EQ(probe.count(), 1);
  EXPECT_NEAR(probe.fires[0], now_ + 1.0, kDateTolerance);
  CFRelease(timer);
}

// The timer counterpart of the mode table for sources. Making a mode common works in one
// direction: a timer added to the common modes then fires in "custom", but one added only to the
// default mode does not.
struct ModeCase {
  const char* addedTo;
  const char* runIn;
  bool runModeIsCommon;
  bool fires;
};

TEST_F(CFRunLoopTimerTest, TimerFiresOnlyInTheModesItWasAddedTo) {
  const ModeCase cases[] = {
      {"kCFRunLoopCommonModes", "kCFRunLoopDefaultMode", false, true},
      {"kCFRunLoopCommonModes", "custom", true, true},
      {"kCFRunLoopCommonModes", "custom", false, false},
      {"custom", "kCFRunLoopDefaultMode", false, false},
      {"custom", "custom", false, true},
      {"kCFRunLoopDefaultMode", "custom", true, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.addedTo << " run in " << c.runIn);
    TimerProbe probe;
    std::thread([&] {
      CFRunLoopRef rl = CFRunLoopGetCurrent();
      CFStringRef addedTo = CFStringCreateWithCString(nullptr, c.addedTo, kCFStringEncodingUTF8);
      CFStringRef runIn = CFStringCreateWithCString(nullptr, c.runIn, kCFStringEncodingUTF8);
      if (c.runModeIsCommon) CFRunLoopAddCommonMode(rl, runIn);
      // Due at once, so a run of 0 s is enough to fire it if the mode is right.
      CFRunLoopTimerRef timer = probe.make(now_, 0);
      CFRunLoopAddTimer(rl, timer, addedTo);
      EXPECT_EQ(bool(CFRunLoopContainsTimer(rl, timer, runIn)), c.fires);
      CFRunLoopRunInMode(runIn, 0, false);
      // A second sign of firing: a one-shot is invalidated when it fires, so it is still valid if
      // the run passed it over.
      EXPECT_EQ(bool(CFRunLoopTimerIsValid(timer)), !c.fires);
      CFRelease(timer);
      CFRelease(addedTo);
      CFRelease(runIn);
    }).join();
    EXPECT_EQ(probe.count(), c.fires ? 1 : 0);
  }
}

enum class SelfAction { Invalidate, Remove };

// The loop holds the only reference, so the timer must outlive its own callout.
TEST_F(CFRunLoopTimerTest, CalloutMayInvalidateOrRemoveItsOwnTimer) {
  for (SelfAction action : {SelfAction::Invalidate, SelfAction::Remove}) {
    SCOPED_TRACE(action == SelfAction::Invalidate ? "invalidate" : "remove");
    TimerProbe probe;
    std::thread([&] {
      CFRunLoopRef rl = CFRunLoopGetCurrent();
      probe.onFire = [&](CFRunLoopTimerRef self) {
        if (action == SelfAction::Invalidate) CFRunLoopTimerInvalidate(self);
        if (action == SelfAction::Remove) CFRunLoopRemoveTimer(rl, self, kCFRunLoopDefaultMode);
      };
      // It repeats, so without the action in the callout it would stay in the mode and come due
      // again 1 s later.
      CFRunLoopTimerRef timer = probe.make(now_, 1.0);
      CFRunLoopAddTimer(rl, timer, kCFRunLoopDefaultMode);
      CFRelease(timer);

      // Finished, not timed out: the callout has emptied the mode. After five more intervals the
      // second run must find it just as empty.
      EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunFinished);
      clk::advance(5 * kS);
      EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunFinished);
    }).join();
    EXPECT_EQ(probe.count(), 1);
  }
}

// A run nested in a timer's callout (a modal loop) does not fire that timer
// again, though it is still due or falls due meanwhile.
TEST_F(CFRunLoopTimerTest, RunNestedInACalloutDoesNotFireThatTimerAgain) {
  struct Case {
    const char* name;
    CFTimeInterval interval;
    uint64_t nestedAfterNanos;  // virtual time passed before the nested run
  };
  // The one-shot is still due when the nested run starts. The repeating timer was due at 0 s, and
  // the nested run starts at 2.5 s, after the dates at 1 s and 2 s have passed.
  for (const Case& c : {Case{"one-shot", 0, 0}, Case{"repeating", 1.0, 2500 * kMs}}) {
    SCOPED_TRACE(c.name);
    TimerProbe probe;
    int depth = 0;
    int deepest = 0;
    std::thread([&] {
      probe.onFire = [&](CFRunLoopTimerRef) {
        // Depth counts the callouts in progress, so a deepest value of 2 would mean that the
        // nested run fired the timer. Only the outermost callout starts a nested run, which keeps
        // a failure from recursing without end.
        deepest = std::max(deepest, ++depth);
        if (depth == 1) {
          clk::advance(c.nestedAfterNanos);
          CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        }
        --depth;
      };
      CFRunLoopTimerRef timer = probe.make(now_, c.interval);
      CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
      CFRunLoopTimerInvalidate(timer);
      CFRelease(timer);
    }).join();
    EXPECT_EQ(deepest, 1);
    // Also rules out a second fire by the outer run once the callout has returned.
    EXPECT_EQ(probe.count(), 1);
  }
}

// The loop is not running while 3.5 s pass, so the dates at 1, 2 and 3 s are all missed. The next
// run makes up for them with a single fire, and the next date is 4.0 s: it stays on the original
// grid and is not counted from the late fire, which would give 4.5 s.
TEST_F(CFRunLoopTimerTest, RepeatingTimerThatFellBehindSkipsTheFiresItMissed) {
  TimerProbe probe;
  CFRunLoopTimerRef timer = probe.make(now_ + 1.0, 1.0);
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  CFRunLoopAddTimer(rl, timer, kCFRunLoopDefaultMode);

  clk::advance(3500 * kMs);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);

  EXPECT_EQ(probe.count(), 1);
  EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(timer), now_ + 4.0, kDateTolerance);
  EXPECT_NEAR(CFRunLoopGetNextTimerFireDate(rl, kCFRunLoopDefaultMode), now_ + 4.0, kDateTolerance);
  EXPECT_EQ(CFRunLoopTimerGetInterval(timer), 1.0);
  CFRunLoopTimerInvalidate(timer);
  // 0.0 stands for no timer in the mode, so invalidating has also taken the timer off the loop.
  EXPECT_EQ(CFRunLoopGetNextTimerFireDate(rl, kCFRunLoopDefaultMode), 0.0);
  CFRelease(timer);
}

TEST_F(CFRunLoopTimerTest, TimerBelongsToOneRunLoop) {
  TimerProbe probe;
  CFRunLoopTimerRef timer = probe.make(now_, 0);
  CFRunLoopRef mine = CFRunLoopGetCurrent();
  CFRunLoopAddTimer(mine, timer, kCFRunLoopDefaultMode);
  std::thread([&] {
    // The timer already belongs to the test thread's loop, so this add has no effect. The other
    // loop's mode stays empty, and its run finishes at once although the timer is due.
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    EXPECT_FALSE(CFRunLoopContainsTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode));
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunFinished);
  }).join();
  EXPECT_EQ(probe.count(), 0);
  // The refused add must not have disturbed the first one: the timer still fires on its own loop,
  // and as a one-shot it then leaves that loop.
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
  EXPECT_EQ(probe.count(), 1);
  CFRelease(timer);
}

}  // namespace
