// Starting and stopping the streams in step with the USB frame clock, the
// one-shot start after wake, and the time stamps of the input ring's wraps.
#include <IOKit/IOLib.h>
#include <kern/clock.h>

#include "USDStatusBlock.h"
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioStatusBlockWriter.h"
#include "VelmorUSBAudioTransferStart.h"

// Resets the sample counters and time stamps for a new run. The atomic AND removes only the
// stopping bit, so the one-shot bit that startAudioEngineOneShot() sets before it starts the
// streams is not lost to it.
void VelmorUSBAudioEngine3::clearStartState() {
  lastInputFrame_ = 0;
  inputSamples_ = 0;
  outputSamplesPrepared_ = 0;
  outputSamplesCompleted_ = 0;
  __atomic_and_fetch(&flags_, ~UInt32{kVelmorEngineStopping}, __ATOMIC_SEQ_CST);
  stamps_.clear(&flags_);
}

// Clears the state of the last run, prepares inputs and then outputs, and starts both from one
// settled frame number. A failure returns at once without undoing what was prepared;
// performAudioEngineStart() does that by calling the stop function.
IOReturn VelmorUSBAudioEngine3::audioEngineStartFunction() {
  clearStartState();
  VelmorUSBAudioDevice3* owner = device();
  if (owner) {
    if (USDStatusBlock* block = owner->getStatusBlock()) {
      // Errors left from the previous run are cleared before any transfer starts; cleared later,
      // an error of the new run could be wiped out.
      __atomic_store_n(&block->streamingError, 0, __ATOMIC_SEQ_CST);
    }
    owner->clearStreamError();
  }
  const UInt32 framesPerOutputStart =
      outputsFollowInput_ ? VelmorUSBAudioTransferStart::kFramesPerOutputStart : 0;
  IOReturn result =
      VelmorUSBAudioTransferStart::prepare(inputStreams_, inputAsynchronous_, framesPerOutputStart,
                                           VelmorUSBAudioTransferStart::kOutputListsToStart);
  // Outputs are prepared only if the inputs were, so the first error is the one returned.
  if (result == kIOReturnSuccess) {
    result = VelmorUSBAudioTransferStart::prepare(outputStreams_, inputAsynchronous_,
                                                  framesPerOutputStart,
                                                  VelmorUSBAudioTransferStart::kOutputListsToStart);
  }
  if (result != kIOReturnSuccess) return result;
  // An engine without a provider counts as started once its streams are prepared, whereas a
  // provider without a USB device is an error.
  if (!getProvider()) return kIOReturnSuccess;
  IOUSBHostDevice* usb = owner ? owner->getUSBDevice() : nullptr;
  if (!usb) return kIOReturnNoDevice;
  return VelmorUSBAudioTransferStart::start(inputStreams_, outputStreams_,
                                            VelmorUSBAudioTransferStart::settledFrameNumber(usb),
                                            outputsFollowInput_);
}

// Starts only the output streams, at a frame and list index chosen by the caller. Unlike
// audioEngineStartFunction() it neither clears state nor prepares the lists.
IOReturn VelmorUSBAudioEngine3::audioEngineOutputStartForVariPitch(UInt64 startFrame,
                                                                   SInt32 listIndex) {
  if (!getProvider()) return kIOReturnSuccess;
  VelmorUSBAudioDevice3* owner = device();
  if (!owner || !owner->getUSBDevice()) return kIOReturnNoDevice;
  return VelmorUSBAudioTransferStart::startLists(outputStreams_, &listIndex, startFrame);
}

IOReturn VelmorUSBAudioEngine3::audioEngineStopFunction() {
  // Set before the first stream is stopped, so code that reads getFlags() during the stops can
  // tell the engine is going down. The bit stays set until clearStartState() removes it at the
  // next start.
  __atomic_or_fetch(&flags_, kVelmorEngineStopping, __ATOMIC_SEQ_CST);
  IOReturn result = kIOReturnSuccess;
  VelmorUSBAudioTransferStart::stop(outputStreams_, &result);
  VelmorUSBAudioTransferStart::stop(inputStreams_, &result);
  return result;
}

// A partial start is rolled back through the stop function, whose own result is dropped so that
// the caller sees why the start failed.
IOReturn VelmorUSBAudioEngine3::performAudioEngineStart() {
  const IOReturn result = audioEngineStartFunction();
  if (result != kIOReturnSuccess) audioEngineStopFunction();
  return result;
}

IOReturn VelmorUSBAudioEngine3::performAudioEngineStop() {
  return audioEngineStopFunction();
}

// Runs the engine for a limited time by handing the start and stop functions to oneShot_, with
// this engine as their context. When outputs follow the input, kOneShotFollowExtraMs is added to
// the run time but not to the hold time.
IOReturn VelmorUSBAudioEngine3::startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs) {
  const UInt32 runFor =
      runMs + (outputsFollowInput_ ? VelmorUSBAudioTransferStart::kOneShotFollowExtraMs : 0);
  // Raised before the run and lowered after it returns, so getFlags() shows a one-shot for its
  // whole length, whether or not it succeeded.
  __atomic_or_fetch(&flags_, kVelmorEngineOneShotRunning, __ATOMIC_SEQ_CST);
  const IOReturn result = oneShot_.run(
      runFor, holdMs,
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine3*>(engine)->audioEngineStartFunction();
      },
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine3*>(engine)->audioEngineStopFunction();
      },
      this);
  __atomic_and_fetch(&flags_, ~kVelmorEngineOneShotRunning, __ATOMIC_SEQ_CST);
  return result;
}

void VelmorUSBAudioEngine3::stopAudioEngineOneShot() {
  oneShot_.wake();
}

void VelmorUSBAudioEngine3::takeTimeStamp(bool wrapped, UInt64 frame, UInt32 position,
                                          UInt32 units) {
  if (device()) stamps_.takeTimeStamp(this, &flags_, wrapped, frame, position, units);
}

// Called back by stamps_ through the writer interface. It uses device() unchecked, which is why
// takeTimeStamp() and calcurateAndUpdateReferenceSampleInterval() test for a device before they
// pass the engine on.
UInt64 VelmorUSBAudioEngine3::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  return device()->calcTimeStamp(frame, position, units);
}

void VelmorUSBAudioEngine3::setDelayedTimeStamp(bool wrapped, UInt64 hostTime) {
  stamps_.setDelayedTimeStamp(&flags_, wrapped, hostTime);
}

void VelmorUSBAudioEngine3::checkAndTakeDelayedTimeStamp() {
  stamps_.checkAndTakeDelayedTimeStamp(this, &flags_);
}

bool VelmorUSBAudioEngine3::takeTimeStampUSD(bool wrapped, UInt64 hostTime) {
  VelmorUSBAudioDevice3* owner = device();
  USDStatusBlock* block = owner ? owner->getStatusBlock() : nullptr;
  // Without a status block there is nothing to write. False is kept for a lock word that could not
  // be had, so this case reports true.
  if (!block) return true;
  return VelmorUSBAudioStatusBlockWriter::writeTimeStamp(block, hostTime, wrapped, ringFrames_);
}

// Passes lastInputFrame_ and inputSamples_ along with the new frame count; both start from 0 at
// each start through clearStartState().
void VelmorUSBAudioEngine3::calcurateAndUpdateReferenceSampleInterval(UInt64 frames,
                                                                      UInt32 ringFrames) {
  if (!device()) return;
  stamps_.calcurateAndUpdateReferenceSampleInterval(this, lastInputFrame_, inputSamples_, frames,
                                                    ringFrames);
}

// Uses the first input stream, or null when there is none.
UInt64 VelmorUSBAudioEngine3::getAdjustInputSamples(UInt64 frame) {
  return adjustedInputSamples(
      inputStreams_ && inputStreams_->getCount()
          ? OSDynamicCast(VelmorUSBAudioStreamControl, inputStreams_->getObject(0))
          : nullptr,
      frame);
}
