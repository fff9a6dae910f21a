// The input conversion's wait for a late device.
#include <IOKit/IOLocks.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>
#include <PlatformKernel/KernelLog.h>
#include <gtest/gtest.h>

#include "VelmorUSBAudioInputWait.h"

namespace clk = platform::clock;

namespace {

// One ring position of the writer, a read of count frames from first, and how many of those frames
// are still to come.
struct MissingCase {
  UInt32 written;
  UInt32 first;
  UInt32 count;
  SInt64 missing;
};

class MissingFramesTest : public testing::TestWithParam<MissingCase> {};

// In a ring of 4096, a read of 48 from 100 ends at 148, so a writer at 120 leaves 28 missing. A
// read of 200 from 4000 ends at 104 after the wrap, so a writer at 10 leaves 94. A writer exactly
// at the start counts as a full lap ahead, giving 0.
TEST_P(MissingFramesTest, ComparesRingPositionsSigned) {
  const MissingCase& c = GetParam();
  EXPECT_EQ(VelmorUSBAudioInputWait::missingFrames(c.written, c.first, c.count, 4096), c.missing);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingFramesTest,
                         testing::Values(MissingCase{200, 100, 48, 0},    // delivered
                                         MissingCase{120, 100, 48, 28},   // writer inside
                                         MissingCase{148, 100, 48, 0},    // just delivered
                                         MissingCase{10, 100, 48, 0},     // a lap ahead
                                         MissingCase{10, 4000, 200, 94},  // read wraps
                                         MissingCase{104, 4000, 200, 0},  // wrapped, delivered
                                         MissingCase{100, 100, 48, 0}));  // writer at the start

struct TriesCase {
  UInt32 frames;
  UInt32 rate;
  UInt32 tries;
};

class InputWaitTriesTest : public testing::TestWithParam<TriesCase> {};

// 48 frames at 48000 last 1 ms and give 7 tries; 24 last half of that, 3.5 sevenths, rounded down
// to 3. Ten milliseconds are capped at 7, and a rate of 0 gives 0.
TEST_P(InputWaitTriesTest, SeventhsOfAMillisecondUpToSeven) {
  const TriesCase& c = GetParam();
  EXPECT_EQ(VelmorUSBAudioInputWait::tries(c.frames, c.rate), c.tries);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputWaitTriesTest,
                         testing::Values(TriesCase{48, 48000, 7}, TriesCase{4, 48000, 0},
                                         TriesCase{480, 48000, 7}, TriesCase{24, 48000, 3},
                                         TriesCase{48, 0, 0}, TriesCase{0xFFFFFFFF, 8000, 7}));

// A device whose write position is before until the clock reaches
// deliveredAt, then delivered.
struct LateWriter {
  uint64_t deliveredAt;
  UInt32 before;
  UInt32 delivered;
  // Looks at the clock on every call, so a wait that asks again after time has passed sees the
  // delivery.
  static UInt32 position(void* writer) {
    auto* w = static_cast<LateWriter*>(writer);
    return clk::nowNanos() >= w->deliveredAt ? w->delivered : w->before;
  }
};

struct WaitCase {
  const char* name;
  UInt32 frames;
  UInt32 rate;
  uint64_t lateNanos;  // when the writer delivers
  // A multiple of the 125,000 ns by which the clock moves, so a delivery between two steps is
  // noticed at the next one.
  uint64_t waitedNanos;
  SInt64 missing;
};

class InputWaitTest : public testing::TestWithParam<WaitCase> {};

// The same call is checked three ways: the missing frames it returns, the time it spent, and a
// single log line only if frames are still missing.
TEST_P(InputWaitTest, WaitsBusyThenLogsOnceAndConverts) {
  const WaitCase& c = GetParam();
  clk::useVirtualClock();
  platform::kernel::clearLog();
  IOLock* lock = IOLockAlloc();
  // Taken after the switch to the virtual clock, since the delivery time and the elapsed time are
  // both counted from it.
  const uint64_t start = clk::nowNanos();
  // One frame of the read has come in when the wait starts.
  LateWriter writer{c.lateNanos == clk::kNever ? clk::kNever : start + c.lateNanos, 101,
                    100 + c.frames};
  const SInt64 missing = clk::runAdvancing(
      [&] {
        return VelmorUSBAudioInputWait::wait(lock, LateWriter::position, &writer, 100, c.frames,
                                             4096, c.rate);
      },
      125'000);
  EXPECT_EQ(missing, c.missing);
  EXPECT_EQ(clk::nowNanos() - start, c.waitedNanos);
  const auto lines = platform::kernel::logLines();
  if (c.missing) {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[* U " + std::to_string(c.missing) + ", " + std::to_string(c.frames) +
                            ", " + std::to_string(c.rate) + " *]\n");
  } else {
    EXPECT_TRUE(lines.empty());
  }
  IOLockFree(lock);
}

// A delivery after 300 us is seen at the third step, 375 us. A writer stuck at 101 leaves 47 of 48
// frames after seven steps. Four frames or a rate of 0 give 0 tries, yet one step is still waited.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputWaitTest,
    testing::Values(WaitCase{"OnTime", 48, 48000, 0, 0, 0},
                    WaitCase{"LateBy300us", 48, 48000, 300'000, 375'000, 0},
                    WaitCase{"NeverSevenWaits", 48, 48000, clk::kNever, 7 * 125'000, 47},
                    WaitCase{"ShortReadWaitsOnce", 4, 48000, clk::kNever, 125'000, 3},
                    WaitCase{"NoRateWaitsOnce", 48, 0, clk::kNever, 125'000, 47}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
