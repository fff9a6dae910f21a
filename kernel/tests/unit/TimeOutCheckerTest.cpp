// The deadline on virtual time.
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include "TimeOutChecker.h"

namespace clk = platform::clock;

namespace {

// Ten milliseconds are 10,000,000 ns: one short is still in time, exactly ten is late. Asking
// again does not clear the result; a new deadline does, counted from the current time.
TEST(TimeOutChecker, StaysTimedOutUntilTheNextDeadline) {
  clk::useVirtualClock();
  TimeOutChecker checker;
  checker.setTimeoutMS(10);
  clk::advance(9'999'999);
  EXPECT_FALSE(checker.isTimeout());
  clk::advance(1);
  EXPECT_TRUE(checker.isTimeout());
  EXPECT_TRUE(checker.isTimeout());
  checker.setTimeoutMS(10);
  EXPECT_FALSE(checker.isTimeout());
}

}  // namespace
