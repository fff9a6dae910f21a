#pragma once
// The device's own sample clock: how many sample frames the device has made
// (or consumed) by a platform time, at its rate and its drift against the
// host's clock. It is apart from the bus frame clock, whose drift is the
// host controller's. Rate and drift changes go on from the count reached.
// It starts counting when first used.

#include <cstdint>
#include <mutex>

namespace sim {

class DeviceSampleClock {
 public:
  void setDriftPPM(double ppm);
  double driftPPM() const;
  // Sample frames made by platform time `time`, at `rate` from now on when
  // it differs from the rate so far.
  uint64_t samplesAt(uint64_t time, uint32_t rate);

 private:
  // Under the lock.
  void rebase(uint64_t time);

  mutable std::mutex mutex_;
  bool started_ = false;
  uint32_t rate_ = 0;
  double driftPPM_ = 0;
  uint64_t baseTime_ = 0;
  uint64_t baseSamples_ = 0;
};

}  // namespace sim
