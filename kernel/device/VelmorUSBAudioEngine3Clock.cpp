// Starting and stopping the streams in step with the USB frame clock, the
// one-shot start after wake, and the time stamps of the input ring's wraps.
#include <IOKit/IOLib.h>
#include <kern/clock.h>

#include "USDStatusBlock.h"
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioStatusBlockWriter.h"
#include "VelmorUSBAudioTransferStart.h"

void VelmorUSBAudioEngine3::clearStartState() {
  m_lastInputFrame = 0;
  m_inputSamples = 0;
  m_outputSamplesPrepared = 0;
  m_outputSamplesCompleted = 0;
  __atomic_and_fetch(&m_flags, ~UInt32{kVelmorEngineStopping}, __ATOMIC_SEQ_CST);
  m_stamps.clear(&m_flags);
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
  const UInt32 framesPerOutputStart =
      m_outputsFollowInput ? VelmorUSBAudioTransferStart::kFramesPerOutputStart : 0;
  IOReturn result = VelmorUSBAudioTransferStart::prepare(
      m_inputStreams, m_inputAsynchronous, framesPerOutputStart,
      VelmorUSBAudioTransferStart::kOutputListsToStart);
  if (result == kIOReturnSuccess) {
    result = VelmorUSBAudioTransferStart::prepare(m_outputStreams, m_inputAsynchronous,
                                                  framesPerOutputStart,
                                                  VelmorUSBAudioTransferStart::kOutputListsToStart);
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
  const UInt32 runFor =
      runMs + (m_outputsFollowInput ? VelmorUSBAudioTransferStart::kOneShotFollowExtraMs : 0);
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
  if (device()) m_stamps.takeTimeStamp(this, &m_flags, wrapped, frame, position, units);
}

UInt64 VelmorUSBAudioEngine3::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  return device()->calcTimeStamp(frame, position, units);
}

void VelmorUSBAudioEngine3::setDelayedTimeStamp(bool wrapped, UInt64 hostTime) {
  m_stamps.setDelayedTimeStamp(&m_flags, wrapped, hostTime);
}

void VelmorUSBAudioEngine3::checkAndTakeDelayedTimeStamp() {
  m_stamps.checkAndTakeDelayedTimeStamp(this, &m_flags);
}

bool VelmorUSBAudioEngine3::takeTimeStampUSD(bool wrapped, UInt64 hostTime) {
  VelmorUSBAudioDevice3* owner = device();
  USDStatusBlock* block = owner ? owner->getStatusBlock() : nullptr;
  if (!block) return true;
  return VelmorUSBAudioStatusBlockWriter::writeTimeStamp(block, hostTime, wrapped, m_ringFrames);
}

void VelmorUSBAudioEngine3::calcurateAndUpdateReferenceSampleInterval(UInt64 frames,
                                                                      UInt32 ringFrames) {
  if (!device()) return;
  m_stamps.calcurateAndUpdateReferenceSampleInterval(this, m_lastInputFrame, m_inputSamples, frames,
                                                     ringFrames);
}

UInt64 VelmorUSBAudioEngine3::getAdjustInputSamples(UInt64 frame) {
  return adjustedInputSamples(
      m_inputStreams && m_inputStreams->getCount()
          ? OSDynamicCast(VelmorUSBAudioStreamControl, m_inputStreams->getObject(0))
          : nullptr,
      frame);
}
