#include "sim/FrameClock.h"

#include <PlatformClock/PlatformClock.h>

namespace sim {

namespace clk = platform::clock;

FrameClock::FrameClock(uint64_t firstFrame) : start_(clk::nowNanos()), firstFrame_(firstFrame) {}

void FrameClock::setDriftPPM(double ppm) {
  std::lock_guard<std::mutex> lock(mutex_);
  driftPPM_ = ppm;
}

void FrameClock::setJitterNanos(uint64_t nanos) {
  std::lock_guard<std::mutex> lock(mutex_);
  jitterNanos_ = nanos;
}

void FrameClock::setReadDelayNanos(uint64_t nanos) {
  std::lock_guard<std::mutex> lock(mutex_);
  readDelayNanos_ = nanos;
}

void FrameClock::setUnsettledReads(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  unsettledReads_ = count;
}

uint64_t FrameClock::elapsedDeviceNanos(uint64_t now) const {
  const uint64_t elapsed = now > start_ ? now - start_ : 0;
  const auto drift = static_cast<long double>(elapsed) * driftPPM_ / 1e6L;
  return static_cast<uint64_t>(static_cast<long double>(elapsed) + drift);
}

uint64_t FrameClock::frameNumber(uint64_t* time) {
  uint64_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    delay = readDelayNanos_;
  }
  if (delay) clk::sleepFor(delay);
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t now = clk::nowNanos();
  uint64_t frame = firstFrame_ + elapsedDeviceNanos(now) / 1'000'000;
  if (unsettledReads_ > 0) frame += static_cast<uint64_t>(unsettledReads_--) % 2;
  if (time) {
    uint64_t reported = now;
    if (jitterNanos_) {
      // xorshift: the same jitter sequence every run
      jitterState_ ^= jitterState_ << 13;
      jitterState_ ^= jitterState_ >> 7;
      jitterState_ ^= jitterState_ << 17;
      reported = now - jitterNanos_ + jitterState_ % (2 * jitterNanos_ + 1);
    }
    *time = reported;
  }
  return frame;
}

uint64_t FrameClock::microframeNumber() {
  std::lock_guard<std::mutex> lock(mutex_);
  return firstFrame_ * 8 + elapsedDeviceNanos(clk::nowNanos()) / 125'000;
}

}  // namespace sim
