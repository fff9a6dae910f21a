/*
 * Checks how a run loop starts, sleeps, wakes and ends, and how its sources are scheduled,
 * performed and cancelled. Many tests run the loop on a thread of its own; where the loop has to
 * be asleep first, the test thread waits for that before it signals, stops or advances the virtual
 * clock. Results are mostly read after the join, when the loop's thread can no longer change them.
 * Other tests use the test thread's own loop, which outlives them, so they invalidate their
 * sources before the probes go out of scope.
 */
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "RunLoopProbe.h"

namespace clk = platform::clock;
using runloop_test::SourceProbe;

namespace {

constexpr uint64_t kUs = 1'000;
constexpr uint64_t kS = 1'000'000'000;

// Under the virtual clock a timeout of several seconds passes only when a test advances the time,
// so a run can end early but cannot time out by accident.
class CFRunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override { clk::useRealClock(); }
};

// One call of CFRunLoopRunInMode: how the source is prepared, what is passed, and the expected
// answer and number of performs. A signalled source in a run of 0 s still performs once, yet the
// answer is kCFRunLoopRunTimedOut, because only returnAfterSourceHandled turns a handled source
// into a reason to return.
struct RunCase {
  const char* name;
  bool withSource;
  bool signalled;
  bool stopInPerform;
  CFTimeInterval seconds;
  bool returnAfterSourceHandled;
  CFRunLoopRunResult result;
  int performed;
};

// Each case runs on a thread of its own, so on a fresh run loop; none of them
// needs the clock to move.
TEST_F(CFRunLoopTest, RunInModeAnswersWhyItReturned) {
  const RunCase cases[] = {
      {"no sources", false, false, false, 10.0, false, kCFRunLoopRunFinished, 0},
      {"nothing to do within the time", true, false, false, 0.0, false, kCFRunLoopRunTimedOut, 0},
      {"signalled source, no waiting", true, true, false, 0.0, false, kCFRunLoopRunTimedOut, 1},
      {"stopped from a callout", true, true, true, 10.0, false, kCFRunLoopRunStopped, 1},
      {"return after a handled source", true, true, false, 10.0, true, kCFRunLoopRunHandledSource,
       1},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    SourceProbe probe;
    // Set before the thread starts, so the callout is in place by the time the source can perform.
    // It runs on the loop's thread, so the current loop is the one being run.
    if (c.stopInPerform) probe.onPerform = [] { CFRunLoopStop(CFRunLoopGetCurrent()); };
    CFRunLoopRunResult result = 0;
    std::thread([&] {
      CFRunLoopSourceRef source = probe.make();
      if (c.withSource) CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
      if (c.signalled) CFRunLoopSourceSignal(source);
      result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, c.seconds, c.returnAfterSourceHandled);
      CFRelease(source);
    }).join();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(probe.performed.load(), c.performed);
  }
}

TEST_F(CFRunLoopTest, RunInModeTimesOutWhenTheVirtualClockReachesTheTimeout) {
  SourceProbe probe;
  // 0 is none of the run results, so it stands for a run that has not returned yet.
  std::atomic<CFRunLoopRunResult> result{0};
  std::thread loop([&] {
    CFRunLoopSourceRef source = probe.make();
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 2.0, false);
    CFRelease(source);
  });
  // The time may move only once the loop is waiting. If it moved earlier, the 2 s would be counted
  // from a later start and the timeout would not be reached.
  ASSERT_TRUE(clk::waitForThread(loop.get_id()));

  // Stops 1 us short of the timeout, at 1.999999 s, where the run must still be going; the last
  // microsecond then brings it to exactly 2 s.
  clk::advance(2 * kS - kUs);
  EXPECT_EQ(result.load(), 0);
  clk::advance(kUs);
  loop.join();
  EXPECT_EQ(result.load(), kCFRunLoopRunTimedOut);
}

// The loop may or may not be waiting yet when the signal comes; either way it
// must not sleep through it.
TEST_F(CFRunLoopTest, SourceSignalledFromAnotherThreadWakesTheLoop) {
  for (int round = 0; round < 100; ++round) {
    SourceProbe probe;
    CFRunLoopSourceRef source = probe.make();
    std::promise<CFRunLoopRef> loopReady;
    std::atomic<CFRunLoopRunResult> result{0};
    std::thread loop([&] {
      CFRunLoopRef rl = CFRunLoopGetCurrent();
      CFRunLoopAddSource(rl, source, kCFRunLoopDefaultMode);
      // The signalling thread may use the loop after this thread is gone.
      loopReady.set_value(static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(rl))));
      // The clock does not move in this test, so the 10 s never pass. A lost wake-up would leave
      // the join below hanging instead of being hidden by a timeout.
      result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10.0, true);
    });
    CFRunLoopRef rl = loopReady.get_future().get();
    // Only the first round makes sure that the loop is asleep. The other 99 let the signal race
    // with the start of the run.
    if (round == 0) {
      ASSERT_TRUE(clk::waitForThread(loop.get_id()));
      EXPECT_TRUE(CFRunLoopIsWaiting(rl));
    }
    std::thread([&] { CFRunLoopSourceSignal(source); }).join();
    loop.join();
    EXPECT_EQ(result.load(), kCFRunLoopRunHandledSource);
    EXPECT_EQ(probe.performed.load(), 1);
    CFRelease(source);
    CFRelease(rl);
  }
  EXPECT_EQ(clk::nowNanos(), clk::kVirtualStart) << "woken without the clock moving";
}

// The source is never signalled; it is there because a mode without sources or timers would end
// the run at once. CFRunLoopRun has no timeout, so here the stop is what ends it.
TEST_F(CFRunLoopTest, StopFromAnotherThreadEndsRun) {
  SourceProbe probe;
  CFRunLoopSourceRef source = probe.make();
  std::promise<CFRunLoopRef> loopReady;
  std::thread loop([&] {
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    loopReady.set_value(
        static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(CFRunLoopGetCurrent()))));
    CFRunLoopRun();
  });
  CFRunLoopRef rl = loopReady.get_future().get();
  // Stopping only after the loop waits makes sure that the stop meets a run in progress and does
  // not come before it.
  ASSERT_TRUE(clk::waitForThread(loop.get_id()));
  CFRunLoopStop(rl);
  loop.join();
  // The loop's thread is gone by now; the reference taken on that thread keeps rl usable for these
  // questions.
  EXPECT_FALSE(CFRunLoopIsWaiting(rl));
  EXPECT_FALSE(CFRunLoopContainsSource(rl, source, kCFRunLoopDefaultMode))
      << "torn down at thread end";
  CFRelease(rl);
  CFRelease(source);
}

// A source is added under one mode name and the loop run in another. A source in the common modes
// reaches "custom" only if that mode was made common: with runModeIsCommon true it performs once,
// with false not at all.
struct ModeCase {
  const char* addedTo;
  const char* runIn;
  bool runModeIsCommon;
  bool performs;
};

TEST_F(CFRunLoopTest, SourceRunsInTheModesItWasAddedTo) {
  const ModeCase cases[] = {
      {"kCFRunLoopDefaultMode", "kCFRunLoopDefaultMode", false, true},
      {"kCFRunLoopCommonModes", "kCFRunLoopDefaultMode", false, true},
      {"kCFRunLoopCommonModes", "custom", true, true},
      {"kCFRunLoopCommonModes", "custom", false, false},
      {"custom", "custom", false, true},
      {"custom", "kCFRunLoopDefaultMode", false, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.addedTo << " run in " << c.runIn);
    SourceProbe probe;
    std::thread([&] {
      CFRunLoopRef rl = CFRunLoopGetCurrent();
      CFStringRef addedTo = CFStringCreateWithCString(nullptr, c.addedTo, kCFStringEncodingUTF8);
      CFStringRef runIn = CFStringCreateWithCString(nullptr, c.runIn, kCFStringEncodingUTF8);
      if (c.runModeIsCommon) CFRunLoopAddCommonMode(rl, runIn);
      CFRunLoopSourceRef source = probe.make();
      CFRunLoopAddSource(rl, source, addedTo);
      // Asks about the mode that is run, not the one named when adding, so a source added to the
      // common modes must be found under each concrete mode they cover.
      EXPECT_EQ(bool(CFRunLoopContainsSource(rl, source, runIn)), c.performs);
      CFRunLoopSourceSignal(source);
      CFRunLoopRunInMode(runIn, 0, false);
      CFRelease(source);
      CFRelease(addedTo);
      CFRelease(runIn);
    }).join();
    EXPECT_EQ(probe.performed.load(), c.performs ? 1 : 0);
  }
}

TEST_F(CFRunLoopTest, SignalledSourcesPerformInOrderAndOnlyWhileScheduled) {
  std::vector<int> performed;
  SourceProbe probes[4];
  CFRunLoopSourceRef sources[4];
  // Lower orders perform first, so the sources would go 3, 1, 2, 0. Source 0 comes last, which
  // leaves source 3 time to remove it.
  const CFIndex orders[4] = {3, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    probes[i].onPerform = [&performed, i] { performed.push_back(i); };
    sources[i] = probes[i].make(orders[i]);
  }
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  // Source 3 comes first and takes source 0, signalled too, off the loop.
  probes[3].onPerform = [&] {
    performed.push_back(3);
    // The removal happens in the middle of a pass. A loop that worked through a list made at the
    // start, without looking again, would still perform source 0.
    CFRunLoopRemoveSource(rl, sources[0], kCFRunLoopDefaultMode);
  };
  for (CFRunLoopSourceRef source : sources) {
    CFRunLoopAddSource(rl, source, kCFRunLoopDefaultMode);
    CFRunLoopSourceSignal(source);
  }

  // With returnAfterSourceHandled false, a single run of 0 s performs all the signalled sources
  // still on the loop and then reports the timeout.
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
  EXPECT_EQ(performed, (std::vector<int>{3, 1, 2}));

  for (CFRunLoopSourceRef source : sources) {
    CFRunLoopSourceInvalidate(source);
    CFRelease(source);
  }
}

TEST_F(CFRunLoopTest, ScheduleAndCancelCalloutsFollowAddRemoveAndInvalidate) {
  SourceProbe probe;
  CFRunLoopSourceRef source = probe.make();
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  CFStringRef custom = CFSTR("custom");

  CFRunLoopAddSource(rl, source, kCFRunLoopDefaultMode);
  CFRunLoopAddSource(rl, source, custom);
  CFRunLoopAddSource(rl, source, custom);
  EXPECT_EQ(probe.scheduled.load(), 2) << "adding twice to one mode is one schedule";
  // One reference is held by the creator and one for each of the two modes; the repeated add to
  // "custom" takes none.
  EXPECT_EQ(CFGetRetainCount(source), 3);

  CFRunLoopRemoveSource(rl, source, kCFRunLoopDefaultMode);
  EXPECT_EQ(probe.cancelled.load(), 1);
  EXPECT_FALSE(CFRunLoopContainsSource(rl, source, kCFRunLoopDefaultMode));
  EXPECT_TRUE(CFRunLoopContainsSource(rl, source, custom));

  // Only "custom" is left at this point, so invalidating adds one cancel, from 1 to 2, and drops
  // the loop's last reference.
  CFRunLoopSourceInvalidate(source);
  EXPECT_EQ(probe.cancelled.load(), 2);
  EXPECT_FALSE(CFRunLoopSourceIsValid(source));
  EXPECT_FALSE(CFRunLoopContainsSource(rl, source, custom));
  EXPECT_EQ(CFGetRetainCount(source), 1);

  CFRunLoopAddSource(rl, source, kCFRunLoopDefaultMode);
  EXPECT_EQ(probe.scheduled.load(), 2) << "an invalid source is not added";
  CFRelease(source);
}

// Only the default mode is common here, so one add gives one schedule, and the end of the thread
// gives the matching cancel. The source itself stays valid and could be added to another loop,
// since it is taken off and not invalidated.
TEST_F(CFRunLoopTest, ThreadEndCancelsItsLoopsSources) {
  SourceProbe probe;
  CFRunLoopSourceRef source = probe.make();
  std::thread([&] {
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopCommonModes);
  }).join();
  EXPECT_EQ(probe.scheduled.load(), 1);
  EXPECT_EQ(probe.cancelled.load(), 1);
  EXPECT_EQ(CFGetRetainCount(source), 1);
  EXPECT_TRUE(CFRunLoopSourceIsValid(source));
  CFRelease(source);
}

TEST_F(CFRunLoopTest, MainLoopIsTheInitialThreadsLoopWhoeverAsks) {
  CFRunLoopRef mainFromMain = CFRunLoopGetMain();
  EXPECT_EQ(CFRunLoopGetCurrent(), mainFromMain);
  CFRunLoopRef mainFromOther = nullptr;
  CFRunLoopRef currentOfOther = nullptr;
  std::thread([&] {
    mainFromOther = CFRunLoopGetMain();
    currentOfOther = CFRunLoopGetCurrent();
    EXPECT_EQ(CFRunLoopGetCurrent(), currentOfOther) << "one loop per thread";
  }).join();
  EXPECT_EQ(mainFromOther, mainFromMain);
  // The other thread has ended and its loop was not retained, so that pointer is only compared,
  // never used.
  EXPECT_NE(currentOfOther, mainFromMain);
  EXPECT_EQ(CFGetTypeID(mainFromMain), CFRunLoopGetTypeID());
}

}  // namespace

namespace {

// The first source's callout gets the second one signalled and then runs the loop in another mode.
// That nested run must not use up the wake-up meant for the outer run, or the second source would
// lie signalled until the 3 s timeout.
TEST_F(CFRunLoopTest, RunNestedInACalloutLeavesTheOuterRunsWakeUpPending) {
  SourceProbe first;
  SourceProbe second;
  SourceProbe nestedOnly;
  CFRunLoopSourceRef firstSource = first.make(0);
  CFRunLoopSourceRef secondSource = second.make(1);
  // Never signalled; it keeps the nested mode from being empty, in which case the nested run would
  // return without looking for work.
  CFRunLoopSourceRef nestedSource = nestedOnly.make(2);
  const CFStringRef nestedMode = CFSTR("nested");
  first.onPerform = [&] {
    std::thread([&] { CFRunLoopSourceSignal(secondSource); }).join();
    CFRunLoopRunInMode(nestedMode, 0, true);
  };
  // Ends the outer run from the second source, so the result tells a prompt wake-up (stopped) from
  // a late one found by the timeout.
  second.onPerform = [] { CFRunLoopStop(CFRunLoopGetCurrent()); };
  std::atomic<CFRunLoopRunResult> result{0};
  std::thread loop([&] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    CFRunLoopAddSource(rl, firstSource, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(rl, secondSource, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(rl, nestedSource, nestedMode);
    result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 3.0, false);
  });
  ASSERT_TRUE(clk::waitForThread(loop.get_id()));

  CFRunLoopSourceSignal(firstSource);
  clk::advance(0);  // until the loop waits again or ends

  // Checked while the clock still stands at the start, so a perform seen here cannot come from the
  // timeout. The advance that follows lets the run end even if the wake-up was lost, so the join
  // does not hang.
  EXPECT_EQ(second.performed.load(), 1) << "the second source waited for the timeout";
  clk::advance(3 * kS);
  loop.join();
  EXPECT_EQ(result.load(), kCFRunLoopRunStopped);
  for (CFRunLoopSourceRef source : {firstSource, secondSource, nestedSource}) CFRelease(source);
}

}  // namespace
