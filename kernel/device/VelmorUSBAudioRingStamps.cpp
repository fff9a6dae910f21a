/*
 * Turns ring wraps into time stamps for the writer. takeTimeStamp() gets a raw time, smooths the
 * interval since the last one and writes the result, or parks it when it is still in the future or
 * the writer refuses it; checkAndTakeDelayedTimeStamp() later retries the parked one. clear()
 * resets the state, and a last raw stamp of 0 marks the next stamp as the first. The lock covers
 * the parked stamp and its flag bit, so init() must have succeeded before stamps are taken.
 */
#include "VelmorUSBAudioRingStamps.h"

#include <IOKit/IOLib.h>

#include "VelmorUSBAudioStreamEngine.h"
#include "VelmorUptime.h"

namespace {

constexpr UInt64 kReferenceRingIntervalNanos = 400'000'000;
constexpr SInt64 kWrapWindowLowNanos = 396'000'000;
constexpr SInt64 kWrapWindowWidthNanos = 8'000'000;

}  // namespace

bool VelmorUSBAudioRingStamps::init() {
  if (!lock_) lock_ = IORecursiveLockAlloc();
  return lock_ != nullptr;
}

void VelmorUSBAudioRingStamps::free() {
  if (lock_) IORecursiveLockFree(lock_);
  lock_ = nullptr;
}

void VelmorUSBAudioRingStamps::clear(volatile UInt32* flags) {
  if (lock_) IORecursiveLockLock(lock_);
  lastRawStamp_ = 0;
  parkedStamp_ = 0;
  parkedWrapped_ = false;
  // Atomic, because the same word carries other bits, such as the one-shot bit, that must survive.
  __atomic_and_fetch(flags, ~UInt32{kVelmorEngineStampParked}, __ATOMIC_SEQ_CST);
  if (lock_) IORecursiveLockUnlock(lock_);
  nanosPerSample_ = 0;
  referenceRingInterval_ = kReferenceRingIntervalNanos;
}

void VelmorUSBAudioRingStamps::takeTimeStamp(Writer* writer, volatile UInt32* flags, bool wrapped,
                                             UInt64 frame, UInt32 position, UInt32 units) {
  if (__atomic_load_n(flags, __ATOMIC_SEQ_CST) & kVelmorEngineOneShotRunning) return;
  const UInt64 raw = writer->calcTimeStamp(frame, position, units);
  const auto interval = static_cast<SInt64>(raw - lastRawStamp_);
  // This only logs: a wrap outside 396 to 404 ms still gets its stamp.
  if (wrapped &&
      (interval < kWrapWindowLowNanos || interval > kWrapWindowLowNanos + kWrapWindowWidthNanos)) {
    IOLog("[* T %llu *]\n", static_cast<unsigned long long>(interval));
  }
  UInt64 stamp = raw;
  if (lastRawStamp_) {
    // A frame clock that went back (a bus reset) gives no interval the
    // unsigned filter can take: the nominal one stands in.
    const UInt64 step = interval > 0 ? static_cast<UInt64>(interval) : referenceRingInterval_;
    // The filtered interval is added to the last raw stamp, not to the last written one, so
    // smoothing errors do not add up.
    stamp = lastRawStamp_ + ringIntervalFilter_.calcurate(step);
  } else {
    ringIntervalFilter_.initialize(referenceRingInterval_);
  }
  lastRawStamp_ = raw;
  if (stamp > velmorUptimeNanos() || !writer->writeTimeStamp(wrapped, stamp)) {
    setDelayedTimeStamp(flags, wrapped, stamp);
  }
}

void VelmorUSBAudioRingStamps::setDelayedTimeStamp(volatile UInt32* flags, bool wrapped,
                                                   UInt64 hostTime) {
  IORecursiveLockLock(lock_);
  if (!(__atomic_load_n(flags, __ATOMIC_SEQ_CST) & kVelmorEngineStampParked)) {
    parkedWrapped_ = wrapped;
    parkedStamp_ = hostTime;
    __atomic_or_fetch(flags, kVelmorEngineStampParked, __ATOMIC_SEQ_CST);
  }
  IORecursiveLockUnlock(lock_);
}

void VelmorUSBAudioRingStamps::checkAndTakeDelayedTimeStamp(Writer* writer,
                                                            volatile UInt32* flags) {
  IORecursiveLockLock(lock_);
  // The bit is cleared only after a successful write, so a refused stamp stays parked for the next
  // call.
  if ((__atomic_load_n(flags, __ATOMIC_SEQ_CST) & kVelmorEngineStampParked) &&
      velmorUptimeNanos() >= parkedStamp_ && writer->writeTimeStamp(parkedWrapped_, parkedStamp_)) {
    __atomic_and_fetch(flags, ~UInt32{kVelmorEngineStampParked}, __ATOMIC_SEQ_CST);
  }
  IORecursiveLockUnlock(lock_);
}

void VelmorUSBAudioRingStamps::calcurateAndUpdateReferenceSampleInterval(
    Writer* writer, UInt64 lastInputFrame, UInt64 inputSamples, UInt64 frames, UInt32 ringFrames) {
  if (inputSamples == 0) return;
  // 100 frames of 1,000,000 ns with 4,800 samples give 100,000,000 / 4,800 = 20,833 ns per sample,
  // and a ring of 19,200 frames then lasts 399,993,600 ns.
  const UInt64 span = writer->calcTimeStamp(lastInputFrame, 0, 0) -
                      writer->calcTimeStamp(lastInputFrame - frames, 0, 0);
  nanosPerSample_ = span / inputSamples;
  referenceRingInterval_ = ringFrames * nanosPerSample_;
}
