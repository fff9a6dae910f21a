/*
 * Checks the Mach time calls against a virtual clock: one tick is one nanosecond, and a wait ends
 * when the clock reaches its deadline.
 */
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>
#include <mach/mach_time.h>

#include <atomic>
#include <thread>

namespace clk = platform::clock;

namespace {

class MachTime : public ::testing::Test {
 protected:
  void SetUp() override { clk::useVirtualClock(); }
  void TearDown() override { clk::useRealClock(); }
};

TEST_F(MachTime, TimebaseIsOneNanosecondPerTick) {
  mach_timebase_info_data_t timebase{0, 0};
  ASSERT_EQ(mach_timebase_info(&timebase), KERN_SUCCESS);
  EXPECT_EQ(timebase.numer, 1u);
  EXPECT_EQ(timebase.denom, 1u);
}

TEST_F(MachTime, AbsoluteTimeFollowsTheVirtualClock) {
  const uint64_t before = mach_absolute_time();
  EXPECT_EQ(before, clk::nowNanos());
  clk::advance(1234567);
  EXPECT_EQ(mach_absolute_time(), before + 1234567);
}

TEST_F(MachTime, WaitUntilReturnsWhenTheClockReachesTheDeadline) {
  const uint64_t deadline = mach_absolute_time() + 500'000;
  std::atomic<uint64_t> wokeAt{0};
  std::thread waiter([&] {
    EXPECT_EQ(mach_wait_until(deadline), KERN_SUCCESS);
    wokeAt = mach_absolute_time();
  });
  ASSERT_TRUE(clk::waitForThread(waiter.get_id()));
  // Stops one nanosecond short of the deadline, so the waiter must still be asleep.
  clk::advance(499'999);
  EXPECT_EQ(wokeAt.load(), 0u);
  clk::advance(1);
  // Can be read before the join, because the advance returns only after the woken thread has ended
  // or parked again.
  EXPECT_EQ(wokeAt.load(), deadline);
  waiter.join();
}

}  // namespace
