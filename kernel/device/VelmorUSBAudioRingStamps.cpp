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
  if (!m_lock) m_lock = IORecursiveLockAlloc();
  return m_lock != nullptr;
}

void VelmorUSBAudioRingStamps::free() {
  if (m_lock) IORecursiveLockFree(m_lock);
  m_lock = nullptr;
}

void VelmorUSBAudioRingStamps::clear(volatile UInt32* flags) {
  if (m_lock) IORecursiveLockLock(m_lock);
  m_lastRawStamp = 0;
  m_parkedStamp = 0;
  m_parkedWrapped = false;
  __atomic_and_fetch(flags, ~UInt32{kVelmorEngineStampParked}, __ATOMIC_SEQ_CST);
  if (m_lock) IORecursiveLockUnlock(m_lock);
  m_nanosPerSample = 0;
  m_referenceRingInterval = kReferenceRingIntervalNanos;
}

void VelmorUSBAudioRingStamps::takeTimeStamp(Writer* writer, volatile UInt32* flags, bool wrapped,
                                             UInt64 frame, UInt32 position, UInt32 units) {
  if (__atomic_load_n(flags, __ATOMIC_SEQ_CST) & kVelmorEngineOneShotRunning) return;
  const UInt64 raw = writer->calcTimeStamp(frame, position, units);
  const auto interval = static_cast<SInt64>(raw - m_lastRawStamp);
  if (wrapped &&
      (interval < kWrapWindowLowNanos || interval > kWrapWindowLowNanos + kWrapWindowWidthNanos)) {
    IOLog("[* T %llu *]\n", static_cast<unsigned long long>(interval));
  }
  UInt64 stamp = raw;
  if (m_lastRawStamp) {
    // A frame clock that went back (a bus reset) gives no interval the
    // unsigned filter can take: the nominal one stands in.
    const UInt64 step = interval > 0 ? static_cast<UInt64>(interval) : m_referenceRingInterval;
    stamp = m_lastRawStamp + m_ringIntervalFilter.calcurate(step);
  } else {
    m_ringIntervalFilter.initialize(m_referenceRingInterval);
  }
  m_lastRawStamp = raw;
  if (stamp > velmorUptimeNanos() || !writer->writeTimeStamp(wrapped, stamp)) {
    setDelayedTimeStamp(flags, wrapped, stamp);
  }
}

void VelmorUSBAudioRingStamps::setDelayedTimeStamp(volatile UInt32* flags, bool wrapped,
                                                   UInt64 hostTime) {
  IORecursiveLockLock(m_lock);
  if (!(__atomic_load_n(flags, __ATOMIC_SEQ_CST) & kVelmorEngineStampParked)) {
    m_parkedWrapped = wrapped;
    m_parkedStamp = hostTime;
    __atomic_or_fetch(flags, kVelmorEngineStampParked, __ATOMIC_SEQ_CST);
  }
  IORecursiveLockUnlock(m_lock);
}

void VelmorUSBAudioRingStamps::checkAndTakeDelayedTimeStamp(Writer* writer,
                                                            volatile UInt32* flags) {
  IORecursiveLockLock(m_lock);
  if ((__atomic_load_n(flags, __ATOMIC_SEQ_CST) & kVelmorEngineStampParked) &&
      velmorUptimeNanos() >= m_parkedStamp &&
      writer->writeTimeStamp(m_parkedWrapped, m_parkedStamp)) {
    __atomic_and_fetch(flags, ~UInt32{kVelmorEngineStampParked}, __ATOMIC_SEQ_CST);
  }
  IORecursiveLockUnlock(m_lock);
}

void VelmorUSBAudioRingStamps::calcurateAndUpdateReferenceSampleInterval(
    Writer* writer, UInt64 lastInputFrame, UInt64 inputSamples, UInt64 frames, UInt32 ringFrames) {
  if (inputSamples == 0) return;
  const UInt64 span = writer->calcTimeStamp(lastInputFrame, 0, 0) -
                      writer->calcTimeStamp(lastInputFrame - frames, 0, 0);
  m_nanosPerSample = span / inputSamples;
  m_referenceRingInterval = ringFrames * m_nanosPerSample;
}
