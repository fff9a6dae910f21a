/*
 * Checks the simulated frame counter on virtual time: its rate under drift, its jitter, its
 * unsettled reads and what a read costs. Where reads take time, they run on a second thread; the
 * test waits for that thread, advances the clock and joins it last. A polling reader must also be
 * put to sleep until just before the next frame.
 */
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
// GoogleTest calls this to name a failing case by its drift.
void PrintTo(const DriftCase& c, std::ostream* os) {
  *os << c.ppm << " ppm";
}

class FrameClockDriftTest : public testing::TestWithParam<DriftCase> {};

TEST_P(FrameClockDriftTest, CountsFramesAtTheDriftedRate) {
  clk::useVirtualClock();
  sim::FrameClock clock(100);
  // With no read cost this thread can both read the clock and advance it.
  clock.setReadDelayNanos(0);
  clock.setDriftPPM(GetParam().ppm);
  uint64_t t0 = 0;
  EXPECT_EQ(clock.frameNumber(&t0), 100u);
  EXPECT_EQ(t0, clk::nowNanos());
  clk::advance(10'000'000'000);
  EXPECT_EQ(clock.frameNumber() - 100, GetParam().framesIn10s);
  // A frame has eight microframes, so frame 100 starts at microframe 800.
  EXPECT_EQ(clock.microframeNumber() - 800, 8 * GetParam().framesIn10s);
}

// Ten seconds are 10,000 frames; 1000 ppm adds 10 of them and -500 ppm takes away 5.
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
    // A time before now wraps the unsigned difference, and the cast turns it back into a negative
    // offset.
    const int64_t offset = static_cast<int64_t>(time - clk::nowNanos());
    EXPECT_LE(std::abs(offset), 3000);
    moved |= offset != 0;
  }
  // Without this, a clock that ignored its jitter setting would pass the bounds.
  EXPECT_TRUE(moved);
  clock.setUnsettledReads(3);
  // Time stands still here, so frame 100 is the true number. The three unsettled reads give 101,
  // 100 and 101, and after them the number stays put.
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
  // The time handed back already includes the read's own cost.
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

// A reader on its own thread that reads until the frame after the first it
// read: how many reads it made, and the time of the read that saw the edge.
struct EdgeWait {
  int reads = 0;
  uint64_t seenAt = 0;
};

// The advance must reach past the next frame's edge, or the reader loops on and join() doesn't
// return.
EdgeWait waitForTheNextFrame(sim::FrameClock& clock, uint64_t advance) {
  EdgeWait wait;
  std::thread reader([&] {
    const uint64_t first = clock.frameNumber();
    uint64_t time = 0;
    do {
      // The read that fetched the first number isn't counted.
      ++wait.reads;
    } while (clock.frameNumber(&time) == first);
    wait.seenAt = time;
  });
  EXPECT_TRUE(clk::waitForThread(reader.get_id()));
  clk::advance(advance);
  reader.join();
  return wait;
}

TEST(FrameClock_Polling, AReaderWaitingForTheNextFrameSleepsUntilShortlyBeforeItsEdge) {
  clk::useVirtualClock();
  sim::FrameClock clock(100);
  // The clock stands at frame 100, so this is the next edge.
  const uint64_t edge = clock.timeOf(101);
  const EdgeWait wait = waitForTheNextFrame(clock, 2'000'000);
  // Read by read, a frame would take 1,000 reads; the sleep leaves the run
  // that tells a waiting reader and the last stretch before the edge.
  const int lastStretch =
      int(sim::FrameClock::kWakeBeforeEdgeNanos / sim::FrameClock::kDefaultReadNanos);
  EXPECT_LE(wait.reads, sim::FrameClock::kPollingReads + lastStretch + 2);
  EXPECT_GE(wait.seenAt, edge - 1);
  // A read begun just before the edge may finish up to one read's cost after it.
  EXPECT_LE(wait.seenAt, edge + sim::FrameClock::kDefaultReadNanos);
}

TEST(FrameClock_Polling, ReadsThatSettleAFrameNumberTakeTheirOwnCostAlone) {
  clk::useVirtualClock();
  sim::FrameClock clock(100);
  const uint64_t before = clk::nowNanos();
  // The longest settling the driver does: eleven reads in a row.
  constexpr int kReads = 11;
  uint64_t last = 0;
  std::thread reader([&] {
    for (int i = 0; i < kReads; ++i) clock.frameNumber(&last);
  });
  ASSERT_TRUE(clk::waitForThread(reader.get_id()));
  // Moves time by exactly eleven read costs, so a reader put to sleep for longer would not finish.
  clk::advance(kReads * sim::FrameClock::kDefaultReadNanos);
  reader.join();
  EXPECT_EQ(last - before, kReads * sim::FrameClock::kDefaultReadNanos);
}

}  // namespace
