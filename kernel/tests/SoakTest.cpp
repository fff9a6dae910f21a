// A minute of audio through the real streams with the device clock drifting
// against the host's, on virtual time; in its own binary, as it runs long
// under the thread sanitizer.
#include <PlatformClock/PlatformClock.h>

#include "StreamingFixture.h"

namespace clk = platform::clock;
using kext_test::kAudioOut;
using kext_test::StreamingFixture;

namespace {

constexpr UInt64 kMs = 1'000'000;

// A minute of streaming with the device clock drifting against the host's.
struct SoakCase {
  const char* name;
  UInt32 rate;
  UInt32 flags;
  double devicePPM;
};
void PrintTo(const SoakCase& c, std::ostream* os) {
  *os << c.name;
}

// What a run leaves behind: its time stamps, counted from the first one, so
// runs that took different times to set up compare.
struct SoakTrace {
  std::vector<std::pair<UInt64, UInt64>> stamps;  // sample time, host time
  bool operator==(const SoakTrace&) const = default;
};
void PrintTo(const SoakTrace& trace, std::ostream* os) {
  for (const auto& [sampleTime, hostTime] : trace.stamps)
    *os << sampleTime << "@" << hostTime << " ";
}

class SoakTest : public StreamingFixture, public testing::WithParamInterface<SoakCase> {
 protected:
  // The plug-in's side of the output: a counter per sample frame, written
  // ahead of what the device has taken, the extension kept as the ring's
  // first bytes.
  void writeOutputAhead() {
    const UInt32 frameBytes = output->getSizeOfSample();
    const UInt32 ringBytes = output->getSizeOfSampleBuffer();
    const UInt32 extension = output->getExtensionSize();
    const UInt32 taken = output->getLastTransferredOffset();
    while ((written_ + ringBytes - taken) % ringBytes < ringBytes / 2) {
      const uint32_t value = counter_++;
      std::memcpy(outputRing + written_, &value, std::min<UInt32>(frameBytes, 4));
      if (written_ < extension) {
        std::memcpy(outputRing + ringBytes + written_, outputRing + written_, frameBytes);
      }
      written_ = (written_ + frameBytes) % ringBytes;
    }
  }

  SoakTrace run(UInt64 seconds) {
    const SoakCase& c = GetParam();
    plugDevice(false, c.flags, {c.rate});
    simulated->isochronous().sampleClock().setDriftPPM(c.devicePPM);
    start();
    written_ = 0;
    counter_ = 0;
    writeOutputAhead();
    SoakTrace trace;
    UInt32 position = 0;
    for (UInt64 ms = 0; ms < seconds * 1000; ms += 10) {
      clk::advance(10 * kMs);
      writeOutputAhead();
      const UInt32 now = block->inputWritePosition;
      if (position || now) {
        EXPECT_TRUE(reader().continues(position ? position : 1, now)) << ms;
      }
      position = now;
      if (block->hostTimeNanos &&
          (trace.stamps.empty() || trace.stamps.back().first != block->sampleTime)) {
        trace.stamps.emplace_back(block->sampleTime, block->hostTimeNanos);
      }
    }
    EXPECT_EQ(block->streamingError, 0);
    for (size_t i = trace.stamps.size(); i-- > 0;) {
      trace.stamps[i].first -= trace.stamps[0].first;
      trace.stamps[i].second -= trace.stamps[0].second;
    }
    return trace;
  }

  ::testing::AssertionResult outputArrivedInOrder() const {
    const UInt32 frameBytes = output->getSizeOfSample();
    const UInt32 valueBytes = std::min<UInt32>(frameBytes, 4);
    const uint32_t mask = valueBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * valueBytes)) - 1;
    const sim::Bytes sent = simulated->isochronous().captured(kAudioOut);
    for (size_t at = 0; at + frameBytes <= sent.size(); at += frameBytes) {
      uint32_t value = 0;
      std::memcpy(&value, &sent[at], valueBytes);
      if (value != (at / frameBytes & mask)) {
        return ::testing::AssertionFailure()
               << "output frame " << at / frameBytes << " carried " << value;
      }
    }
    return ::testing::AssertionSuccess();
  }

  UInt32 written_ = 0;
  uint32_t counter_ = 0;
};

TEST_P(SoakTest, TwoRunsLeaveTheSameTrace) {
  const SoakTrace first = run(3);
  client.reset();
  unplug(host);
  plugged.clear();
  // The second run's set-up starts at another point of the frame clock.
  clk::advance(7 * kMs + 123'456);
  const SoakTrace second = run(3);
  ASSERT_GE(first.stamps.size(), 6u);
  EXPECT_EQ(first, second);
}

TEST_P(SoakTest, AMinuteStaysContinuousAndWithinTheBand) {
  const SoakTrace trace = run(60);
  EXPECT_TRUE(outputArrivedInOrder());
  for (const std::string& line : platform::kernel::logLines()) {
    EXPECT_NE(line.rfind("[* R", 0), 0u) << line;  // no stream or drift error
    EXPECT_NE(line.rfind("[* T", 0), 0u) << line;  // every wrap inside the band
  }
  ASSERT_GT(trace.stamps.size(), 140u);
  for (size_t i = 2; i < trace.stamps.size(); ++i) {
    const UInt64 interval = trace.stamps[i].second - trace.stamps[i - 1].second;
    EXPECT_GE(interval, 396 * kMs) << i;
    EXPECT_LE(interval, 404 * kMs) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SoakTest,
    testing::Values(SoakCase{"At48000DeviceFast", 48000, 0, 100},
                    SoakCase{"At44100DeviceSlow", 44100, 0, -100},
                    SoakCase{"At48000FollowingTheInputDeviceSlow", 48000, 0x8, -100},
                    SoakCase{"At44100FollowingTheInputDeviceFast", 44100, 0x8, 100},
                    SoakCase{"At48000DriftCheckedDeviceFast", 48000, 0x1, 100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
