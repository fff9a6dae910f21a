#pragma once
// The bus's frame counter on the platform clock: 1 ms frames, each of eight
// 125 µs microframes at high speed and above. Faults a test can set: drift
// (the device's frames run fast or slow), jitter on the reported read time,
// slow reads (a read takes that much platform time) and unsettled reads
// (the next reads alternate between two frame numbers). Every read costs a
// little platform time by default, as a register read on the bus does, so a
// reader that waits for the next frame sees time pass; a reader on the test's
// own thread under the virtual clock sets the cost to 0.

#include <cstdint>
#include <mutex>

namespace sim {

class FrameClock {
 public:
  static constexpr uint64_t kDefaultReadNanos = 1'000;

  // Frame numbers start at firstFrame when the clock is made.
  explicit FrameClock(uint64_t firstFrame = 0x10000);

  void setDriftPPM(double ppm);
  void setJitterNanos(uint64_t nanos);
  void setReadDelayNanos(uint64_t nanos);
  void setUnsettledReads(int count);

  // The current frame; time (if asked) is the platform time of the read.
  uint64_t frameNumber(uint64_t* time = nullptr);
  uint64_t microframeNumber();

 private:
  uint64_t elapsedDeviceNanos(uint64_t now) const;

  mutable std::mutex mutex_;
  uint64_t start_;
  uint64_t firstFrame_;
  double driftPPM_ = 0;
  uint64_t jitterNanos_ = 0;
  uint64_t readDelayNanos_ = kDefaultReadNanos;
  int unsettledReads_ = 0;
  uint64_t jitterState_ = 0x2545F4914F6CDD1DULL;
};

}  // namespace sim
