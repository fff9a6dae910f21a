/*
 * Turns clock time into a running sample count that keeps its value when rate or drift changes.
 * Each change first folds the samples so far into a new base, so it affects only later time.
 */
#include "sim/DeviceSampleClock.h"

#include <PlatformClock/PlatformClock.h>

namespace sim {

namespace {

uint64_t samplesIn(uint64_t nanos, uint32_t rate, double ppm) {
  const long double scale = 1.0L + static_cast<long double>(ppm) / 1e6L;
  // At 48000 and 0 ppm, 1,000,000 ns give 48 samples; fractions are cut off.
  return static_cast<uint64_t>(static_cast<long double>(nanos) * rate * scale / 1e9L);
}

}  // namespace

void DeviceSampleClock::rebase(uint64_t time) {
  if (!started_) {
    started_ = true;
    baseTime_ = time;
    return;
  }
  if (time <= baseTime_) return;
  baseSamples_ += samplesIn(time - baseTime_, rate_, driftPPM_);
  baseTime_ = time;
}

void DeviceSampleClock::setDriftPPM(double ppm) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Must come before the new drift is stored, since rebase() counts with the old one.
  rebase(platform::clock::nowNanos());
  driftPPM_ = ppm;
}

double DeviceSampleClock::driftPPM() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return driftPPM_;
}

uint64_t DeviceSampleClock::samplesAt(uint64_t time, uint32_t rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_ || rate != rate_) {
    rebase(time);
    rate_ = rate;
  }
  if (time <= baseTime_) return baseSamples_;
  return baseSamples_ + samplesIn(time - baseTime_, rate_, driftPPM_);
}

}  // namespace sim
