#pragma once
// The bus's frame counter on the platform clock: 1 ms frames, each of eight
// 125 µs microframes at high speed and above. Faults a test can set: drift
// (the device's frames run fast or slow), jitter on the reported read time,
// slow reads (a read takes that much platform time) and unsettled reads
// (the next reads alternate between two frame numbers). Every read costs a
// little platform time by default, as a register read on the bus does, so a
// reader that waits for the next frame sees time pass; a reader on the test's
// own thread under the virtual clock sets the cost to 0. The clock starts
// counting when it is first used, and a drift change goes on from the frame
// reached, never back.
//
// A reader that has read the same frame many times in a row, each read
// straight after the last, is waiting for the next frame's edge (as the
// kernel driver does at each of its samples). Such a read, once it has found
// its frame, lasts until shortly before that edge: the wait sleeps through
// most of the frame instead of spinning through it, and the edge is still
// seen within a read or so of its time. Reads of no cost never last longer.

#include <cstdint>
#include <mutex>

namespace sim {

class FrameClock {
 public:
  static constexpr uint64_t kDefaultReadNanos = 1'000;
  // Reads of one frame in a row that make a reader one waiting for an edge:
  // more than any settling of a read takes.
  static constexpr int kPollingReads = 16;
  // How long before the edge such a reader is let go on: more than a sleep
  // on the real clock usually overruns by on a busy machine.
  static constexpr uint64_t kWakeBeforeEdgeNanos = 200'000;

  // Frame numbers start at firstFrame when the clock is first used.
  explicit FrameClock(uint64_t firstFrame = 0x10000);

  void setDriftPPM(double ppm);
  void setJitterNanos(uint64_t nanos);
  void setReadDelayNanos(uint64_t nanos);
  void setUnsettledReads(int count);

  // The current frame; time (if asked) is the platform time of the read.
  uint64_t frameNumber(uint64_t* time = nullptr);
  uint64_t microframeNumber();
  // The platform time at which the bus has run offsetNanos into frame;
  // costs no platform time.
  uint64_t timeOf(uint64_t frame, uint64_t offsetNanos = 0);

 private:
  static void readTakes(uint64_t nanos);
  // Where a read of frame that began at start may sleep until: 0 unless its
  // thread is waiting for the next edge.
  uint64_t pollingWakeTime(uint64_t frame, uint64_t start, uint64_t now);
  // Under the lock.
  void startIfNew(uint64_t now);
  uint64_t elapsedDeviceNanos(uint64_t now) const;
  uint64_t timeOfLocked(uint64_t frame, uint64_t offsetNanos) const;

  mutable std::mutex mutex_;
  bool started_ = false;
  uint64_t baseTime_ = 0;         // platform time of the last rebase
  uint64_t baseDeviceNanos_ = 0;  // bus time reached then
  uint64_t firstFrame_;
  double driftPPM_ = 0;
  uint64_t jitterNanos_ = 0;
  uint64_t readDelayNanos_ = kDefaultReadNanos;
  int unsettledReads_ = 0;
  uint64_t jitterState_ = 0x2545F4914F6CDD1DULL;
};

}  // namespace sim
