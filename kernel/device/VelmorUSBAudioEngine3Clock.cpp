// Starting and stopping the streams in step with the USB frame clock, the
// one-shot start after wake, and the time stamps of the input ring's wraps.
#include <IOKit/IOLib.h>
#include <kern/clock.h>

#include "USDStatusBlock.h"
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioStatusBlockWriter.h"
#include "VelmorUSBAudioTransferStart.h"
#include "VelmorUptime.h"

namespace {

constexpr UInt64 kReferenceRingIntervalNanos = 400'000'000;
constexpr SInt64 kWrapWindowLowNanos = 396'000'000;
constexpr SInt64 kWrapWindowWidthNanos = 8'000'000;
constexpr UInt32 kOneShotFollowExtraMs = 80;
// In the outputs-follow-input mode the input stream starts one output list
// per 20 input frames, four in all.
constexpr UInt32 kFramesPerOutputStart = 20;
constexpr UInt32 kOutputListsToStart = 4;

}  // namespace

void VelmorUSBAudioEngine3::clearStartState() {
  m_lastInputFrame = 0;
  m_inputSamples = 0;
  m_outputSamplesPrepared = 0;
  m_outputSamplesCompleted = 0;
  IORecursiveLockLock(m_timeStampLock);
  m_lastRawStamp = 0;
  m_parkedStamp = 0;
  m_parkedWrapped = false;
  __atomic_and_fetch(&m_flags, ~(kVelmorEngineStopping | kVelmorEngineStampParked),
                     __ATOMIC_SEQ_CST);
  IORecursiveLockUnlock(m_timeStampLock);
  m_nanosPerSample = 0;
  m_referenceRingInterval = kReferenceRingIntervalNanos;
}

IOReturn VelmorUSBAudioEngine3::audioEngineStartFunction() {
  clearStartState();
  VelmorUSBAudioDevice3* owner = device();
  if (owner) {
    if (USDStatusBlock* block = owner->getStatusBlock()) {
      __atomic_store_n(&block->streamingError, 0, __ATOMIC_SEQ_CST);
    }
    owner->clearStreamError();
  }
  const UInt32 framesPerOutputStart = m_outputsFollowInput ? kFramesPerOutputStart : 0;
  IOReturn result = VelmorUSBAudioTransferStart::prepare(m_inputStreams, m_inputAsynchronous,
                                                         framesPerOutputStart, kOutputListsToStart);
  if (result == kIOReturnSuccess) {
    result = VelmorUSBAudioTransferStart::prepare(m_outputStreams, m_inputAsynchronous,
                                                  framesPerOutputStart, kOutputListsToStart);
  }
  if (result != kIOReturnSuccess) return result;
  if (!getProvider()) return kIOReturnSuccess;
  IOUSBHostDevice* usb = owner ? owner->getUSBDevice() : nullptr;
  if (!usb) return kIOReturnNoDevice;
  return VelmorUSBAudioTransferStart::start(m_inputStreams, m_outputStreams,
                                            VelmorUSBAudioTransferStart::settledFrameNumber(usb),
                                            m_outputsFollowInput);
}

IOReturn VelmorUSBAudioEngine3::audioEngineOutputStartForVariPitch(UInt64 startFrame,
                                                                   SInt32 listIndex) {
  if (!getProvider()) return kIOReturnSuccess;
  VelmorUSBAudioDevice3* owner = device();
  if (!owner || !owner->getUSBDevice()) return kIOReturnNoDevice;
  return VelmorUSBAudioTransferStart::startLists(m_outputStreams, &listIndex, startFrame);
}

IOReturn VelmorUSBAudioEngine3::audioEngineStopFunction() {
  __atomic_or_fetch(&m_flags, kVelmorEngineStopping, __ATOMIC_SEQ_CST);
  IOReturn result = kIOReturnSuccess;
  VelmorUSBAudioTransferStart::stop(m_outputStreams, &result);
  VelmorUSBAudioTransferStart::stop(m_inputStreams, &result);
  return result;
}

IOReturn VelmorUSBAudioEngine3::performAudioEngineStart() {
  const IOReturn result = audioEngineStartFunction();
  if (result != kIOReturnSuccess) audioEngineStopFunction();
  return result;
}

IOReturn VelmorUSBAudioEngine3::performAudioEngineStop() {
  return audioEngineStopFunction();
}

IOReturn VelmorUSBAudioEngine3::startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs) {
  const UInt32 runFor = runMs + (m_outputsFollowInput ? kOneShotFollowExtraMs : 0);
  __atomic_or_fetch(&m_flags, kVelmorEngineOneShotRunning, __ATOMIC_SEQ_CST);
  const IOReturn result = m_oneShot.run(
      runFor, holdMs,
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine3*>(engine)->audioEngineStartFunction();
      },
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine3*>(engine)->audioEngineStopFunction();
      },
      this);
  __atomic_and_fetch(&m_flags, ~kVelmorEngineOneShotRunning, __ATOMIC_SEQ_CST);
  return result;
}

void VelmorUSBAudioEngine3::stopAudioEngineOneShot() {
  m_oneShot.wake();
}

void VelmorUSBAudioEngine3::takeTimeStamp(bool wrapped, UInt64 frame, UInt32 position,
                                          UInt32 units) {
  VelmorUSBAudioDevice3* owner = device();
  if (!owner || (getFlags() & kVelmorEngineOneShotRunning)) return;
  const UInt64 raw = owner->calcTimeStamp(frame, position, units);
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
  if (stamp > velmorUptimeNanos() || !takeTimeStampUSD(wrapped, stamp)) {
    setDelayedTimeStamp(wrapped, stamp);
  }
}

void VelmorUSBAudioEngine3::setDelayedTimeStamp(bool wrapped, UInt64 hostTime) {
  IORecursiveLockLock(m_timeStampLock);
  // One stamp waits at a time; a later one is dropped.
  if (!(getFlags() & kVelmorEngineStampParked)) {
    m_parkedWrapped = wrapped;
    m_parkedStamp = hostTime;
    __atomic_or_fetch(&m_flags, kVelmorEngineStampParked, __ATOMIC_SEQ_CST);
  }
  IORecursiveLockUnlock(m_timeStampLock);
}

void VelmorUSBAudioEngine3::checkAndTakeDelayedTimeStamp() {
  IORecursiveLockLock(m_timeStampLock);
  if ((getFlags() & kVelmorEngineStampParked) && velmorUptimeNanos() >= m_parkedStamp &&
      takeTimeStampUSD(m_parkedWrapped, m_parkedStamp)) {
    __atomic_and_fetch(&m_flags, ~kVelmorEngineStampParked, __ATOMIC_SEQ_CST);
  }
  IORecursiveLockUnlock(m_timeStampLock);
}

bool VelmorUSBAudioEngine3::takeTimeStampUSD(bool wrapped, UInt64 hostTime) {
  VelmorUSBAudioDevice3* owner = device();
  USDStatusBlock* block = owner ? owner->getStatusBlock() : nullptr;
  if (!block) return true;
  return VelmorUSBAudioStatusBlockWriter::writeTimeStamp(block, hostTime, wrapped, m_ringFrames);
}

void VelmorUSBAudioEngine3::calcurateAndUpdateReferenceSampleInterval(UInt64 frames,
                                                                      UInt32 ringFrames) {
  VelmorUSBAudioDevice3* owner = device();
  const UInt64 samples = m_inputSamples;
  if (!owner || samples == 0) return;
  const UInt64 last = m_lastInputFrame;
  const UInt64 span = owner->calcTimeStamp(last, 0, 0) - owner->calcTimeStamp(last - frames, 0, 0);
  m_nanosPerSample = span / samples;
  m_referenceRingInterval = ringFrames * m_nanosPerSample;
}

UInt64 VelmorUSBAudioEngine3::getAdjustInputSamples(UInt64 frame) {
  UInt64 samples = m_inputSamples;
  VelmorUSBAudioStreamControl* input =
      m_inputStreams && m_inputStreams->getCount()
          ? OSDynamicCast(VelmorUSBAudioStreamControl, m_inputStreams->getObject(0))
          : nullptr;
  if (!input) return samples;
  const UInt64 last = m_lastInputFrame;
  if (last > frame) {
    samples -= input->getProcessedSamples(frame);
  } else if (last < frame) {
    samples += input->getUnprocessedSamples(frame);
  }
  return samples;
}
