#include "sim/FrameClock.h"

#include <PlatformClock/PlatformClock.h>

namespace sim {

namespace clk = platform::clock;

namespace {

// One thread's run of reads of one frame.
struct PollingRun {
  const FrameClock* clock = nullptr;
  uint64_t frame = 0;
  uint64_t lastReadEnd = 0;
  int reads = 0;
};

thread_local PollingRun t_run;

}  // namespace

FrameClock::FrameClock(uint64_t firstFrame) : firstFrame_(firstFrame) {}

void FrameClock::startIfNew(uint64_t now) {
  if (started_) return;
  started_ = true;
  baseTime_ = now;
  baseDeviceNanos_ = 0;
}

void FrameClock::setDriftPPM(double ppm) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t now = clk::nowNanos();
  startIfNew(now);
  baseDeviceNanos_ = elapsedDeviceNanos(now);
  baseTime_ = now;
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
  const uint64_t elapsed = now > baseTime_ ? now - baseTime_ : 0;
  const auto drift = static_cast<long double>(elapsed) * driftPPM_ / 1e6L;
  return baseDeviceNanos_ + static_cast<uint64_t>(static_cast<long double>(elapsed) + drift);
}

uint64_t FrameClock::timeOf(uint64_t frame, uint64_t offsetNanos) {
  std::lock_guard<std::mutex> lock(mutex_);
  startIfNew(clk::nowNanos());
  return timeOfLocked(frame, offsetNanos);
}

uint64_t FrameClock::timeOfLocked(uint64_t frame, uint64_t offsetNanos) const {
  const uint64_t target = (frame > firstFrame_ ? frame - firstFrame_ : 0) * 1'000'000 + offsetNanos;
  const long double scale = 1.0L + static_cast<long double>(driftPPM_) / 1e6L;
  const long double delta =
      (static_cast<long double>(target) - static_cast<long double>(baseDeviceNanos_)) / scale;
  // Rounded up past the truncation of the forward conversion, so that the
  // bus has reached the target by that time.
  const int64_t step = static_cast<int64_t>(delta) + 1;
  return static_cast<uint64_t>(static_cast<int64_t>(baseTime_) + step);
}

// A register read busies the reader for a moment. On the real clock a
// sleep that short wakes tens of microseconds late, past what the driver
// allows a read, so every frame edge it samples would fail and its timer
// would retry at its short period.
void FrameClock::readTakes(uint64_t nanos) {
  if (clk::isVirtual()) {
    clk::sleepFor(nanos);
    return;
  }
  const uint64_t end = clk::nowNanos() + nanos;
  while (clk::nowNanos() < end) {
  }
}

uint64_t FrameClock::pollingWakeTime(uint64_t frame, uint64_t start, uint64_t now) {
  // Straight after: no more than a read's own cost between the two.
  const bool straightAfter = start <= t_run.lastReadEnd + readDelayNanos_;
  if (t_run.clock == this && t_run.frame == frame && straightAfter) {
    ++t_run.reads;
  } else {
    t_run = {this, frame, 0, 1};
  }
  t_run.lastReadEnd = now;
  if (t_run.reads < kPollingReads) return 0;
  const uint64_t edge = timeOfLocked(frame + 1, 0);
  return edge > now + kWakeBeforeEdgeNanos ? edge - kWakeBeforeEdgeNanos : 0;
}

uint64_t FrameClock::frameNumber(uint64_t* time) {
  uint64_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    delay = readDelayNanos_;
  }
  const uint64_t start = clk::nowNanos();
  if (delay) readTakes(delay);
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t now = clk::nowNanos();
  startIfNew(now);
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
  const uint64_t wake = delay ? pollingWakeTime(frame, start, now) : 0;
  lock.unlock();
  if (wake) {
    clk::sleepUntil(wake);
    t_run.lastReadEnd = clk::nowNanos();
  }
  return frame;
}

uint64_t FrameClock::microframeNumber() {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t now = clk::nowNanos();
  startIfNew(now);
  return firstFrame_ * 8 + elapsedDeviceNanos(now) / 125'000;
}

}  // namespace sim
