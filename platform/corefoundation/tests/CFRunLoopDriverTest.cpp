/*
 * Drives the main thread's run loop the way a foreign event loop would: poll the wake descriptor,
 * drain it, then make one run with a zero timeout. Draining comes before the run, so that a
 * wake-up raised during the run still shows at the next poll. The tests share the one main loop,
 * so the sources added to it are invalidated again at the end of a test. Timer dates follow a
 * virtual clock, which stands still until a test advances it.
 */
#include <CoreFoundation/CFRunLoopDriver.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "RunLoopProbe.h"

namespace clk = platform::clock;
using runloop_test::SourceProbe;
using runloop_test::TimerProbe;

namespace {

constexpr uint64_t kS = 1'000'000'000;

// The foreign loop's side of the recipe, without Qt: the main thread's run
// loop driven through its wake descriptor.
class CFRunLoopDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clk::useVirtualClock();
    rl_ = CFRunLoopGetMain();
    fd_ = platform::runloop::wakeFileDescriptor(rl_);
  }
  void TearDown() override { clk::useRealClock(); }

  // A zero timeout makes this a peek: it answers at once and leaves the descriptor as it was, so
  // only drain() clears the state. A failed poll counts as not readable.
  bool readable() const {
    pollfd entry{fd_, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
  }
  void drain() { platform::runloop::drainWakeFileDescriptor(rl_); }

  CFRunLoopRef rl_ = nullptr;
  int fd_ = -1;
};

TEST_F(CFRunLoopDriverTest, DescriptorIsReadableAtFirstSoPendingWorkIsNotMissed) {
  ASSERT_GE(fd_, 0);
  EXPECT_EQ(platform::runloop::wakeFileDescriptor(rl_), fd_);
  EXPECT_TRUE(readable());
  drain();
  EXPECT_FALSE(readable());
}

TEST_F(CFRunLoopDriverTest, SourceSignalledElsewhereIsPerformedByARunThatDoesNotBlock) {
  SourceProbe probe;
  CFRunLoopSourceRef source = probe.make();
  CFRunLoopAddSource(rl_, source, kCFRunLoopDefaultMode);
  drain();

  // The join ensures the signal is complete before the descriptor is polled, so the check cannot
  // race with it.
  std::thread([&] { CFRunLoopSourceSignal(source); }).join();
  ASSERT_TRUE(readable());
  drain();
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
  EXPECT_EQ(probe.performed.load(), 1);
  EXPECT_FALSE(readable());

  CFRunLoopSourceInvalidate(source);
  CFRelease(source);
}

// Each run may handle only one source, so the first leaves the other signalled. The descriptor
// must then turn readable by itself; otherwise a foreign loop would go to sleep with work pending.
TEST_F(CFRunLoopDriverTest, WorkLeftAfterARunMakesTheDescriptorReadableAgain) {
  SourceProbe first, second;
  CFRunLoopSourceRef sources[] = {first.make(0), second.make(1)};
  for (CFRunLoopSourceRef source : sources) {
    CFRunLoopAddSource(rl_, source, kCFRunLoopDefaultMode);
    CFRunLoopSourceSignal(source);
  }
  drain();

  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
  EXPECT_EQ(first.performed + second.performed, 1);
  ASSERT_TRUE(readable());
  drain();
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
  EXPECT_EQ(first.performed + second.performed, 2);
  EXPECT_FALSE(readable());

  for (CFRunLoopSourceRef source : sources) {
    CFRunLoopSourceInvalidate(source);
    CFRelease(source);
  }
}

TEST_F(CFRunLoopDriverTest, TimerChangesAndWakeUpsMakeTheDescriptorReadable) {
  TimerProbe probe;
  const CFAbsoluteTime fireDate = CFAbsoluteTimeGetCurrent() + 2.0;
  CFRunLoopTimerRef timer = probe.make(fireDate, 0);
  drain();

  CFRunLoopAddTimer(rl_, timer, kCFRunLoopCommonModes);
  EXPECT_TRUE(readable()) << "timer added";
  drain();
  EXPECT_EQ(CFRunLoopGetNextTimerFireDate(rl_, kCFRunLoopDefaultMode), fireDate);

  // The date moves from 2 s to 3 s after the start, which is why the clock is advanced by 3 s
  // below.
  CFRunLoopTimerSetNextFireDate(timer, fireDate + 1.0);
  EXPECT_TRUE(readable()) << "fire date changed";
  drain();

  CFRunLoopWakeUp(rl_);
  EXPECT_TRUE(readable()) << "woken up";
  drain();

  // The foreign timer comes back at the fire date; the run fires the timer.
  clk::advance(3 * kS);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
  EXPECT_EQ(probe.count(), 1);
  // 0.0 means that no timer is left in the mode: the one-shot went away when it fired, so nothing
  // has to be removed here.
  EXPECT_EQ(CFRunLoopGetNextTimerFireDate(rl_, kCFRunLoopDefaultMode), 0.0);
  CFRelease(timer);
}

}  // namespace
