#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <thread>

#include "sim/FrameClock.h"

namespace clk = platform::clock;

namespace {

struct DriftCase {
  double ppm;
  uint64_t framesIn10s;
};
void PrintTo(const DriftCase& c, std::ostream* os) {
  *os << c.ppm << " ppm";
}

class FrameClockDriftTest : public testing::TestWithParam<DriftCase> {};

TEST_P(FrameClockDriftTest, CountsFramesAtTheDriftedRate) {
  clk::useVirtualClock();
  sim::FrameClock clock(100);
  clock.setReadDelayNanos(0);
  clock.setDriftPPM(GetParam().ppm);
  uint64_t t0 = 0;
  EXPECT_EQ(clock.frameNumber(&t0), 100u);
  EXPECT_EQ(t0, clk::nowNanos());
  clk::advance(10'000'000'000);
  EXPECT_EQ(clock.frameNumber() - 100, GetParam().framesIn10s);
  EXPECT_EQ(clock.microframeNumber() - 800, 8 * GetParam().framesIn10s);
}

INSTANTIATE_TEST_SUITE_P(Drift, FrameClockDriftTest,
                         testing::Values(DriftCase{0, 10000}, DriftCase{1000, 10010},
                                         DriftCase{-500, 9995}));

TEST(FrameClock_Faults, JitterStaysInItsBoundsAndUnsettledReadsAlternate) {
  clk::useVirtualClock();
  sim::FrameClock clock(100);
  clock.setReadDelayNanos(0);
  clock.setJitterNanos(3000);
  bool moved = false;
  for (int i = 0; i < 50; ++i) {
    uint64_t time = 0;
    clock.frameNumber(&time);
    const int64_t offset = static_cast<int64_t>(time - clk::nowNanos());
    EXPECT_LE(std::abs(offset), 3000);
    moved |= offset != 0;
  }
  EXPECT_TRUE(moved);
  clock.setUnsettledReads(3);
  EXPECT_EQ(clock.frameNumber(), 101u);
  EXPECT_EQ(clock.frameNumber(), 100u);
  EXPECT_EQ(clock.frameNumber(), 101u);
  EXPECT_EQ(clock.frameNumber(), 100u);
  EXPECT_EQ(clock.frameNumber(), 100u);
}

TEST(FrameClock_Faults, EveryReadCostsALittlePlatformTimeByDefault) {
  clk::useVirtualClock();
  sim::FrameClock clock(100);
  const uint64_t before = clk::nowNanos();
  uint64_t time = 0;
  std::thread reader([&] { clock.frameNumber(&time); });
  ASSERT_TRUE(clk::waitForThread(reader.get_id()));
  clk::advance(sim::FrameClock::kDefaultReadNanos);
  reader.join();
  EXPECT_EQ(time - before, sim::FrameClock::kDefaultReadNanos);
  EXPECT_LT(sim::FrameClock::kDefaultReadNanos, 10'000u);
}

TEST(FrameClock_Faults, ASlowReadTakesPlatformTime) {
  clk::useVirtualClock();
  sim::FrameClock clock(100);
  clock.setReadDelayNanos(20'000);
  uint64_t before = clk::nowNanos();
  uint64_t time = 0;
  std::thread reader([&] { clock.frameNumber(&time); });
  ASSERT_TRUE(clk::waitForThread(reader.get_id()));
  clk::advance(20'000);
  reader.join();
  EXPECT_EQ(time - before, 20'000u);
}

}  // namespace
