/*
 * Answers the isochronous transfers on the engine's behalf and keeps what they share during a run:
 * the flag word, the sample counters and the time stamps. A stamp goes from takeTimeStamp into
 * stamps_, which is handed this object as its writer: calcTimeStamp asks the device for the time
 * of a USB frame and writeTimeStamp gives it to the family. The engine calls resetForStart before
 * it starts transfers and setStopping before it stops them.
 */
#include "VelmorUSBAudioEngine2Hooks.h"

#include <kern/clock.h>

#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioStream2.h"

// Null when the engine has no provider or one of another class; the stamp methods then do nothing.
VelmorUSBAudioStreamDevice* VelmorUSBAudioEngine2Hooks::streamDevice() const {
  return OSDynamicCast(VelmorUSBAudioDevice2, engine_->getProvider());
}

// The flag word holds several bits that are changed from different paths, so each change is one
// atomic operation on its own bit and cannot lose another's.
void VelmorUSBAudioEngine2Hooks::setStopping(bool stopping) {
  if (stopping) {
    __atomic_or_fetch(&flags_, kVelmorEngineStopping, __ATOMIC_SEQ_CST);
  } else {
    __atomic_and_fetch(&flags_, ~UInt32{kVelmorEngineStopping}, __ATOMIC_SEQ_CST);
  }
}

void VelmorUSBAudioEngine2Hooks::setOneShotRunning(bool running) {
  if (running) {
    __atomic_or_fetch(&flags_, kVelmorEngineOneShotRunning, __ATOMIC_SEQ_CST);
  } else {
    __atomic_and_fetch(&flags_, ~UInt32{kVelmorEngineOneShotRunning}, __ATOMIC_SEQ_CST);
  }
}

// Must run before any transfer of the new run is started. Of the two flags only the stop flag is
// dropped by name: startAudioEngineOneShot sets its own before the start passes through here, and
// needs it for the whole run.
void VelmorUSBAudioEngine2Hooks::resetForStart() {
  lastInputFrame_ = 0;
  inputSamples_ = 0;
  outputSamplesPrepared_ = 0;
  outputSamplesCompleted_ = 0;
  setStopping(false);
  stamps_.clear(&flags_);
}

bool VelmorUSBAudioEngine2Hooks::isOutputsFollowInput() const {
  return engine_->isOutputsFollowInput();
}

const IOAudioSampleRate* VelmorUSBAudioEngine2Hooks::getSampleRate() {
  return engine_->getSampleRate();
}

void VelmorUSBAudioEngine2Hooks::setSampleRate(const IOAudioSampleRate* rate) {
  engine_->setSampleRate(rate);
}

IOReturn VelmorUSBAudioEngine2Hooks::performFormatChange(VelmorUSBAudioStreamControl* stream,
                                                         const IOAudioStreamFormat* format,
                                                         const IOAudioSampleRate* rate) {
  VelmorUSBAudioStream2* owner = engine_->streamOfTransfers(stream);
  // Transfers that no stream of the engine owns are refused.
  return owner ? engine_->performFormatChange(owner, format, rate) : kIOReturnBadArgument;
}

void VelmorUSBAudioEngine2Hooks::takeTimeStamp(bool wrapped, UInt64 frame, UInt32 position,
                                               UInt32 units) {
  if (streamDevice()) stamps_.takeTimeStamp(this, &flags_, wrapped, frame, position, units);
}

void VelmorUSBAudioEngine2Hooks::checkAndTakeDelayedTimeStamp() {
  stamps_.checkAndTakeDelayedTimeStamp(this, &flags_);
}

void VelmorUSBAudioEngine2Hooks::calcurateAndUpdateReferenceSampleInterval(UInt64 frames,
                                                                           UInt32 ringFrames) {
  if (!streamDevice()) return;
  stamps_.calcurateAndUpdateReferenceSampleInterval(this, lastInputFrame_, inputSamples_, frames,
                                                    ringFrames);
}

UInt64 VelmorUSBAudioEngine2Hooks::getAdjustInputSamples(UInt64 frame) {
  return adjustedInputSamples(engine_->firstInputTransfers(), frame);
}

IOReturn VelmorUSBAudioEngine2Hooks::audioEngineOutputStartForVariPitch(UInt64 startFrame,
                                                                        SInt32 listIndex) {
  return engine_->audioEngineOutputStartForVariPitch(startFrame, listIndex);
}

UInt64 VelmorUSBAudioEngine2Hooks::calcTimeStamp(UInt64 frame, UInt32 position, UInt32 units) {
  auto* owner = OSDynamicCast(VelmorUSBAudioDevice2, engine_->getProvider());
  // Without a device there is no frame clock to convert with, so the time is 0.
  return owner ? owner->calcTimeStamp(frame, position, units) : 0;
}

bool VelmorUSBAudioEngine2Hooks::writeTimeStamp(bool wrapped, UInt64 hostTime) {
  // hostTime is in nanoseconds while the family takes absolute time units. The family's call
  // returns nothing, so there is no failure to pass on.
  AbsoluteTime time = 0;
  nanoseconds_to_absolutetime(hostTime, &time);
  engine_->takeTimeStamp(wrapped, &time);
  return true;
}

void VelmorUSBAudioEngine2Hooks::stopAudioEngineOneShot() {
  engine_->stopAudioEngineOneShot();
}
