// The IO mute deadline on the virtual clock.
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include "TimeOutCheckerU.h"

namespace {

namespace clk = platform::clock;
// The virtual clock advances in nanoseconds, and this is one millisecond.
constexpr UInt64 kMs = 1'000'000;

class MuteTimerTest : public testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override { clk::useRealClock(); }
};

TEST_F(MuteTimerTest, ABuiltTimerHasExpired) {
  TimeOutCheckerU timer;
  EXPECT_TRUE(timer.isTimeout());
}

// The deadline itself counts as expired: at 1999 ms the timer still runs, at 2000 it is over.
TEST_F(MuteTimerTest, ExpiresAtTheDeadlineAndStaysExpiredUntilTheNextSet) {
  TimeOutCheckerU timer;
  timer.setTimeoutMS(2000);
  clk::advance(1999 * kMs);
  EXPECT_FALSE(timer.isTimeout());
  clk::advance(1 * kMs);
  EXPECT_TRUE(timer.isTimeout());
  clk::advance(10 * kMs);
  EXPECT_TRUE(timer.isTimeout());
  timer.setTimeoutMS(5);
  EXPECT_FALSE(timer.isTimeout());
}

// 0x7FFFFFFF ms is about 24.8 days, far beyond the hour advanced here. The later set replaces that
// deadline rather than adding to it.
TEST_F(MuteTimerTest, TheLongestMuteOutlastsAnHourAndALaterSetEndsIt) {
  TimeOutCheckerU timer;
  timer.setTimeoutMS(0x7FFFFFFF);
  clk::advance(3600'000 * kMs);
  EXPECT_FALSE(timer.isTimeout());
  timer.setTimeoutMS(2000);
  clk::advance(2000 * kMs);
  EXPECT_TRUE(timer.isTimeout());
}

}  // namespace
