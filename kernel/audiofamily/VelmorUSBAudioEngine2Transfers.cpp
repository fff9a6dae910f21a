// The engine's side of the streams' isochronous transfers: format and rate
// changes, and the start and stop in step with the USB frame clock.
#include <IOKit/usb/IOUSBHostDevice.h>
#include <libkern/c++/OSString.h>

#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStreamControl.h"
#include "VelmorUSBAudioStreamInterface3.h"
#include "VelmorUSBAudioTransferStart.h"

// Returns the stream with its creation reference and does not add it to the engine; the caller
// must add or release it. Null when the engine has no device or the stream cannot be initialised.
VelmorUSBAudioStream2* VelmorUSBAudioEngine2::createAudioStream(
    const IOUSBInterfaceDescriptor* interfaceDescriptor, IOAudioStreamDirection direction,
    UInt32 startingChannel) {
  if (!device()) return nullptr;
  VelmorUSBAudioStream2* stream = nullptr;
  if (direction == kIOAudioStreamDirectionInput) {
    stream = new VelmorUSBAudioInputStream;
  } else {
    stream = new VelmorUSBAudioOutputStream;
  }
  auto* description = OSDynamicCast(OSString, getProperty("IOAudioEngineDescription"));
  if (!stream->initWithAudioEngine(this, interfaceDescriptor, direction, startingChannel,
                                   description ? description->getCStringNoCopy() : nullptr,
                                   nullptr)) {
    stream->release();
    return nullptr;
  }
  return stream;
}

// The null test in the loop condition matters: without it, null transfers would match the first
// stream that has none.
VelmorUSBAudioStream2* VelmorUSBAudioEngine2::streamOfTransfers(
    const VelmorUSBAudioStreamControl* transfers) const {
  for (UInt32 i = 0; transfers && i < getNumAudioStreams(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStream2, getAudioStream(i));
    if (stream && stream->getTransfers() == transfers) return stream;
  }
  return nullptr;
}

VelmorUSBAudioStreamControl* VelmorUSBAudioEngine2::firstInputTransfers() const {
  for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStream2, getAudioStream(i));
    if (stream && stream->getTransfers() && stream->getDirection() == kIOAudioStreamDirectionInput)
      return stream->getTransfers();
  }
  return nullptr;
}

// The array retains the transfers, so they outlive the start or stop that walks them; the caller
// releases it. Null means no memory, while an empty array only means no stream of that direction
// has transfers.
OSArray* VelmorUSBAudioEngine2::copyTransfers(IOAudioStreamDirection direction) const {
  OSArray* transfers = OSArray::withCapacity(1);
  for (UInt32 i = 0; transfers && i < getNumAudioStreams(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStream2, getAudioStream(i));
    VelmorUSBAudioStreamControl* control = stream ? stream->getTransfers() : nullptr;
    if (control && stream->getDirection() == direction)
      transfers->setObject(control->streamService());
  }
  return transfers;
}

IOAudioStreamFormat VelmorUSBAudioEngine2::withVirtualChannels(VelmorUSBAudioStream2* stream,
                                                               const IOAudioStreamFormat& format) {
  IOAudioStreamFormat own = format;
  VelmorUSBAudioDevice2* owner = device();
  if (!owner || !owner->isTargetUSBAudio0200() ||
      !(owner->getRecoveryFlags() & kRecoveryFormatPerAlternateSetting)) {
    return own;
  }
  // The count is the valid setting's; it never widens another setting, and
  // a device that names nothing leaves the setting's own.
  const UInt32 named = stream->getVirtualNumChannels();
  // With 8 channels in the setting and 2 named the result is 2; with 2 in the setting and 8 named
  // it stays 2.
  if (named && named < own.fNumChannels) own.fNumChannels = named;
  return own;
}

// Finds an alternate setting first, then builds the format from that setting's descriptors. It
// relies on performFormatChange having checked the device and its configuration, and on the caller
// having checked the stream's transfers. Each false return comes before picked is written.
bool VelmorUSBAudioEngine2::pickFormat(VelmorUSBAudioStream2* stream,
                                       const IOAudioStreamFormat& given, UInt32 rate, bool newRate,
                                       IOAudioStreamFormat* picked) {
  VelmorUSBAudioDevice2* owner = device();
  VelmorUSBAudioStreamControl* transfers = stream->getTransfers();
  const UInt32 flags = owner->getRecoveryFlags();
  const bool perAlternate = flags & kRecoveryFormatPerAlternateSetting;
  // A rate change rules this out, because the current alternate setting need not support the new
  // rate.
  const bool sameMixing = !newRate && (flags & kRecoveryInputEnvelope);
  if (!sameMixing && !perAlternate) return false;
  const IOAudioStreamFormat* current = transfers->getFormat();
  // The driver tag holds the alternate setting above the interface number in the low byte. Setting
  // 2 of interface 1 is 0x0201, and shifting right by 8 gives back 2. Without a current format,
  // setting 0 is the starting point.
  UInt8 alternate = current ? static_cast<UInt8>(current->fDriverTag >> 8) : 0;
  if (perAlternate && !owner->isTargetUSBAudio0200()) {
    if (!pickAudioClass1Setting(stream, rate, newRate, &alternate)) return false;
  } else if (perAlternate) {
    auto* control = OSDynamicCast(VelmorUSBAudio0200ControlInterface3,
                                  owner->getConfiguration()->getControlInterface());
    // The order counts: the clock must list the rate before it is set, and the valid setting is
    // asked for last, so that the answer is given with the clock already at the new rate. That
    // answer replaces the setting taken from the current format.
    if (!control || !control->isAvailableSampleRate(owner, rate)) return false;
    if (newRate && control->setCurrentSampleRate(owner, rate) != kIOReturnSuccess) return false;
    if (transfers->getValidAlternateSetting(&alternate) != kIOReturnSuccess) return false;
  }
  const UInt8 number = stream->getInterfaceNumber();
  auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3,
                                  owner->getConfiguration()->getInterface(number, alternate));
  if (!streaming) return false;
  // The tag is built in the same layout that is read above, so a later change can recover the
  // setting from it.
  streaming->makeAudioStreamFormat(picked, streaming->getChannels(), (alternate << 8) | number);
  *picked = withVirtualChannels(stream, *picked);
  // Done last, because the format built from the descriptors brings its own mixable flag.
  if (sameMixing) picked->fIsMixable = given.fIsMixable;
  return true;
}

bool VelmorUSBAudioEngine2::pickAudioClass1Setting(VelmorUSBAudioStream2* stream, UInt32 rate,
                                                   bool newRate, UInt8* alternate) {
  VelmorUSBAudioDevice2* owner = device();
  VelmorUSBAudioConfiguration3* configuration = owner->getConfiguration();
  const UInt8 number = stream->getInterfaceNumber();
  bool told = false;
  UInt8 toldEndpoint = 0;
  const UInt32 settings = configuration->getNumAlternateSettings(number);
  // An alternate setting number is one byte; the second bound keeps the casts below from wrapping
  // back to setting 0.
  for (UInt32 setting = 0; setting < settings && setting <= 0xFF; ++setting) {
    auto* streaming =
        OSDynamicCast(VelmorUSBAudioStreamInterface3,
                      configuration->getInterface(number, static_cast<UInt8>(setting)));
    if (!streaming || !streaming->isAvailableSampleRate(rate)) continue;
    UInt8 endpoint = 0;
    if (newRate && streaming->findEndpointAddress(&endpoint) &&
        (!told || endpoint != toldEndpoint)) {
      told = true;
      toldEndpoint = endpoint;
      if (owner->setDeviceSampleRate(rate, endpoint, true) != kIOReturnSuccess) continue;
    }
    // The lowest setting that passes wins. The output is written only here, so on failure the
    // caller's value is unchanged.
    if (stream->getTransfers()->isValidAlternateSetting(static_cast<UInt8>(setting))) {
      *alternate = static_cast<UInt8>(setting);
      return true;
    }
  }
  return false;
}

// Walks the stream list once for each direction. The stream that asked for the change takes the
// given format, and the others follow it. The first failure ends the walk, and performFormatChange
// then leaves the engine's own ring size and rate alone.
IOReturn VelmorUSBAudioEngine2::changeStreamsFormat(VelmorUSBAudioStream2* audioStream,
                                                    const IOAudioStreamFormat* format,
                                                    const IOAudioSampleRate* newRate,
                                                    const IOAudioSampleRate& rate,
                                                    UInt32 ringFrames) {
  const UInt32 flags = device()->getRecoveryFlags();
  for (IOAudioStreamDirection direction :
       {kIOAudioStreamDirectionInput, kIOAudioStreamDirectionOutput}) {
    for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
      auto* stream = OSDynamicCast(VelmorUSBAudioStream2, getAudioStream(i));
      if (!stream || !stream->getTransfers() || stream->getDirection() != direction) continue;
      IOReturn result = kIOReturnSuccess;
      if (stream == audioStream) {
        // This stream is always given a rate, the current one when no new rate was asked for; the
        // others get newRate, which may be null.
        result = stream->getTransfers()->performFormatChange(format, &rate, ringFrames);
      } else {
        IOAudioStreamFormat picked{};
        bool havePicked = format && pickFormat(stream, *format, rate.whole, newRate, &picked);
        // The family's record follows; a format it does not offer is not
        // picked.
        if (havePicked) {
          // Per alternate setting, the stream first offers the picked format and then takes it.
          // Otherwise the base class is called by name, passing over any setFormat of the stream's
          // own, and with false so that the family does not call performFormatChange again from
          // inside this change.
          havePicked =
              (flags & kRecoveryFormatPerAlternateSetting)
                  ? stream->takeFormat(picked, device()->getSampleRateArray()) == kIOReturnSuccess
                  : stream->IOAudioStream::setFormat(&picked, nullptr, nullptr, false) ==
                        kIOReturnSuccess;
        }
        // A stream with neither a new rate nor a picked format is left as it is. With only a new
        // rate it gets a null format, so just the rate and ring size are handed over.
        if (newRate || havePicked) {
          result = stream->getTransfers()->performFormatChange(havePicked ? &picked : nullptr,
                                                               newRate, ringFrames);
        }
      }
      if (result != kIOReturnSuccess) return result;
    }
  }
  return kIOReturnSuccess;
}

// Pauses a running engine, changes the streams, then brings the engine's own values into line and
// resumes. A null newSampleRate means the current rate; a rate of 0 is refused before anything is
// touched.
IOReturn VelmorUSBAudioEngine2::performFormatChange(IOAudioStream* audioStream,
                                                    const IOAudioStreamFormat* newFormat,
                                                    const IOAudioSampleRate* newSampleRate) {
  VelmorUSBAudioDevice2* owner = device();
  if (!owner || !owner->getConfiguration()) return kIOReturnError;
  const IOAudioSampleRate rate = newSampleRate ? *newSampleRate : *getSampleRate();
  if (!rate.whole) return kIOReturnBadArgument;
  const UInt32 ringFrames = VelmorUSBAudioStreamEngine::calcNumOfSamplesInBuffer(rate.whole);
  // Read now, because setSampleRate below overwrites it and the comparison for the sample offsets
  // needs the old value.
  const UInt32 oldRate = getSampleRate()->whole;
  const bool running = getState() == kIOAudioEngineRunning;
  // The rings and formats must not be replaced while transfers use them. Pausing, unlike stopping,
  // leaves the clients attached.
  if (running) pauseAudioEngine();
  const IOReturn result = changeStreamsFormat(OSDynamicCast(VelmorUSBAudioStream2, audioStream),
                                              newFormat, newSampleRate, rate, ringFrames);
  // The engine takes the ring size and rate only after the streams have them, so a failed change
  // does not announce values that were not applied.
  if (result == kIOReturnSuccess) {
    setNumSampleFramesPerBuffer(ringFrames);
    if (newSampleRate) setSampleRate(newSampleRate);
    if (rate.whole != oldRate) updateSampleOffsets(rate.whole);
    // A setting picked for the rate may name its channels and clocks anew.
    const UInt32 flags = owner->getRecoveryFlags();
    if (flags & kRecoveryFormatPerAlternateSetting) {
      if (flags & kRecoveryChannelNames) updateChannelNames();
      if (flags & kRecoveryClockSources) owner->updateClockSourceNames();
    }
  }
  // The engine resumes after a failed change too. The mute is set first, so that the first
  // conversions already find it; for 2 seconds they leave the buffers alone.
  if (running) {
    setMuteTimeoutMS(2000);
    resumeAudioEngine();
  }
  return result;
}

// Prepares the inputs and then the outputs, and starts them together from one USB frame number. An
// engine whose streams have no transfers starts successfully without touching the bus.
// performAudioEngineStart and the one-shot both come through here.
IOReturn VelmorUSBAudioEngine2::audioEngineStartFunction() {
  VelmorUSBAudioDevice2* owner = device();
  IOUSBHostDevice* usb = owner ? owner->getUSBDevice() : nullptr;
  if (!usb) return kIOReturnNoDevice;
  // Before any transfer runs, since a completion would otherwise see the last run's stop flag and
  // counters.
  streamHooks_.resetForStart();
  OSArray* inputs = copyTransfers(kIOAudioStreamDirectionInput);
  OSArray* outputs = copyTransfers(kIOAudioStreamDirectionOutput);
  IOReturn result = inputs && outputs ? kIOReturnSuccess : kIOReturnNoMemory;
  // In the outputs-follow-input mode the input starts the outputs' lists.
  const UInt32 framesPerOutputStart =
      outputsFollowInput_ ? VelmorUSBAudioTransferStart::kFramesPerOutputStart : 0;
  // After a failure the remaining passes do nothing. That also keeps a null array from being used,
  // because result is already an error when either copy failed.
  for (OSArray* streams : {inputs, outputs}) {
    if (result == kIOReturnSuccess) {
      result =
          VelmorUSBAudioTransferStart::prepare(streams, inputAsynchronous_, framesPerOutputStart,
                                               VelmorUSBAudioTransferStart::kOutputListsToStart);
    }
  }
  // Streams without transfers have nothing to start on the frame clock.
  if (result == kIOReturnSuccess && inputs->getCount() + outputs->getCount() > 0) {
    // The frame number is read only after both directions are prepared, so the time spent
    // preparing does not use up the lead before the first frame.
    result = VelmorUSBAudioTransferStart::start(
        inputs, outputs, VelmorUSBAudioTransferStart::settledFrameNumber(usb), outputsFollowInput_);
  }
  OSSafeReleaseNULL(inputs);
  OSSafeReleaseNULL(outputs);
  return result;
}

IOReturn VelmorUSBAudioEngine2::audioEngineStopFunction() {
  // Set before any transfer is stopped, so that completions arriving meanwhile can see that the
  // engine is going down. It stays set until the next start clears it.
  streamHooks_.setStopping(true);
  OSArray* inputs = copyTransfers(kIOAudioStreamDirectionInput);
  OSArray* outputs = copyTransfers(kIOAudioStreamDirectionOutput);
  IOReturn result = inputs && outputs ? kIOReturnSuccess : kIOReturnNoMemory;
  // Both calls are made whatever happened before, so trouble with the outputs does not skip the
  // inputs.
  VelmorUSBAudioTransferStart::stop(outputs, &result);
  VelmorUSBAudioTransferStart::stop(inputs, &result);
  OSSafeReleaseNULL(inputs);
  OSSafeReleaseNULL(outputs);
  return result;
}

IOReturn VelmorUSBAudioEngine2::audioEngineOutputStartForVariPitch(UInt64 startFrame,
                                                                   SInt32 listIndex) {
  // An engine already detached from its device has nothing to start, and this is not an error for
  // the input stream that calls.
  if (!getProvider()) return kIOReturnSuccess;
  VelmorUSBAudioDevice2* owner = device();
  if (!owner || !owner->getUSBDevice()) return kIOReturnNoDevice;
  OSArray* outputs = copyTransfers(kIOAudioStreamDirectionOutput);
  if (!outputs) return kIOReturnNoMemory;
  // The address is that of this call's own copy, so the caller's list index does not change.
  const IOReturn result = VelmorUSBAudioTransferStart::startLists(outputs, &listIndex, startFrame);
  outputs->release();
  return result;
}

IOReturn VelmorUSBAudioEngine2::performAudioEngineStart() {
  const IOReturn result = audioEngineStartFunction();
  // A failed start may have left some streams prepared or running, so everything is stopped. The
  // start's error is returned and the stop's result is dropped.
  if (result != kIOReturnSuccess) audioEngineStopFunction();
  return result;
}

IOReturn VelmorUSBAudioEngine2::performAudioEngineStop() {
  return audioEngineStopFunction();
}

// Drives the start and stop functions directly and not through the family, whose state therefore
// still says running while the streams are down. For example, runMs 100 and holdMs 50 with the
// outputs following the input give a run of 180 ms and a mute of 230 ms.
IOReturn VelmorUSBAudioEngine2::startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs) {
  const UInt32 runFor =
      runMs + (outputsFollowInput_ ? VelmorUSBAudioTransferStart::kOneShotFollowExtraMs : 0);
  const bool running = getState() == kIOAudioEngineRunning;
  if (running) {
    // If the stop fails, the call ends here, before the mute or the one-shot flag is set.
    const IOReturn stopped = audioEngineStopFunction();
    if (stopped != kIOReturnSuccess) return stopped;
  }
  // Set before the start, so that the run is silent from its first buffer and the hold is covered
  // too.
  setMuteTimeoutMS(runFor + holdMs);
  streamHooks_.setOneShotRunning(true);
  // The lambdas capture nothing, so they can be passed as plain functions; the engine travels as
  // the last argument. It must be this exact class pointer, because the cast back from void* does
  // no adjustment.
  const IOReturn result = oneShot_.run(
      runFor, holdMs,
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine2*>(engine)->audioEngineStartFunction();
      },
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine2*>(engine)->audioEngineStopFunction();
      },
      this);
  // Cleared before the restart, as the family needs time stamps again from the normal run. The
  // restart happens whatever the one-shot returned, and its own result is not reported.
  streamHooks_.setOneShotRunning(false);
  if (running) audioEngineStartFunction();
  return result;
}

// Only ends the waits and stops no stream itself. startAudioEngineOneShot then carries on, clears
// its flag and restarts an engine that was running.
void VelmorUSBAudioEngine2::stopAudioEngineOneShot() {
  oneShot_.wake();
}
