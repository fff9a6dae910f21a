// The engine's side of the streams' isochronous transfers: format and rate
// changes, and the start and stop in step with the USB frame clock.
#include <IOKit/usb/IOUSBHostDevice.h>
#include <libkern/c++/OSString.h>

#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioStreamControl.h"
#include "VelmorUSBAudioTransferStart.h"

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

IOReturn VelmorUSBAudioEngine2::changeTransfersFormat(IOAudioStream* audioStream,
                                                      const IOAudioStreamFormat* format,
                                                      const IOAudioSampleRate* rate,
                                                      bool everyStream, UInt32 ringFrames) {
  for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStream2, getAudioStream(i));
    VelmorUSBAudioStreamControl* transfers = stream ? stream->getTransfers() : nullptr;
    if (!transfers || (!everyStream && stream != audioStream)) continue;
    const IOReturn result =
        transfers->performFormatChange(stream == audioStream ? format : nullptr, rate, ringFrames);
    if (result != kIOReturnSuccess) return result;
  }
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioEngine2::performFormatChange(IOAudioStream* audioStream,
                                                    const IOAudioStreamFormat* newFormat,
                                                    const IOAudioSampleRate* newSampleRate) {
  VelmorUSBAudioDevice2* owner = device();
  if (!owner || !owner->getConfiguration()) return kIOReturnError;
  const IOAudioSampleRate rate = newSampleRate ? *newSampleRate : *getSampleRate();
  if (!rate.whole) return kIOReturnBadArgument;
  const UInt32 ringFrames = VelmorUSBAudioStreamEngine::calcNumOfSamplesInBuffer(rate.whole);
  const UInt32 oldRate = getSampleRate()->whole;
  const bool running = getState() == kIOAudioEngineRunning;
  if (running) pauseAudioEngine();
  const IOReturn result =
      changeTransfersFormat(audioStream, newFormat, &rate, newSampleRate != nullptr, ringFrames);
  if (result == kIOReturnSuccess) {
    setNumSampleFramesPerBuffer(ringFrames);
    if (newSampleRate) setSampleRate(newSampleRate);
    if (rate.whole != oldRate) updateSampleOffsets(rate.whole);
  }
  if (running) {
    setMuteTimeoutMS(2000);
    resumeAudioEngine();
  }
  return result;
}

IOReturn VelmorUSBAudioEngine2::audioEngineStartFunction() {
  VelmorUSBAudioDevice2* owner = device();
  IOUSBHostDevice* usb = owner ? owner->getUSBDevice() : nullptr;
  if (!usb) return kIOReturnNoDevice;
  m_streamHooks.resetForStart();
  OSArray* inputs = copyTransfers(kIOAudioStreamDirectionInput);
  OSArray* outputs = copyTransfers(kIOAudioStreamDirectionOutput);
  IOReturn result = inputs && outputs ? kIOReturnSuccess : kIOReturnNoMemory;
  // In the outputs-follow-input mode the input starts the outputs' lists.
  const UInt32 framesPerOutputStart =
      m_outputsFollowInput ? VelmorUSBAudioTransferStart::kFramesPerOutputStart : 0;
  for (OSArray* streams : {inputs, outputs}) {
    if (result == kIOReturnSuccess) {
      result =
          VelmorUSBAudioTransferStart::prepare(streams, m_inputAsynchronous, framesPerOutputStart,
                                               VelmorUSBAudioTransferStart::kOutputListsToStart);
    }
  }
  // Streams without transfers have nothing to start on the frame clock.
  if (result == kIOReturnSuccess && inputs->getCount() + outputs->getCount() > 0) {
    result = VelmorUSBAudioTransferStart::start(
        inputs, outputs, VelmorUSBAudioTransferStart::settledFrameNumber(usb),
        m_outputsFollowInput);
  }
  OSSafeReleaseNULL(inputs);
  OSSafeReleaseNULL(outputs);
  return result;
}

IOReturn VelmorUSBAudioEngine2::audioEngineStopFunction() {
  m_streamHooks.setStopping(true);
  OSArray* inputs = copyTransfers(kIOAudioStreamDirectionInput);
  OSArray* outputs = copyTransfers(kIOAudioStreamDirectionOutput);
  IOReturn result = inputs && outputs ? kIOReturnSuccess : kIOReturnNoMemory;
  VelmorUSBAudioTransferStart::stop(outputs, &result);
  VelmorUSBAudioTransferStart::stop(inputs, &result);
  OSSafeReleaseNULL(inputs);
  OSSafeReleaseNULL(outputs);
  return result;
}

IOReturn VelmorUSBAudioEngine2::audioEngineOutputStartForVariPitch(UInt64 startFrame,
                                                                   SInt32 listIndex) {
  if (!getProvider()) return kIOReturnSuccess;
  VelmorUSBAudioDevice2* owner = device();
  if (!owner || !owner->getUSBDevice()) return kIOReturnNoDevice;
  OSArray* outputs = copyTransfers(kIOAudioStreamDirectionOutput);
  if (!outputs) return kIOReturnNoMemory;
  const IOReturn result = VelmorUSBAudioTransferStart::startLists(outputs, &listIndex, startFrame);
  outputs->release();
  return result;
}

IOReturn VelmorUSBAudioEngine2::performAudioEngineStart() {
  const IOReturn result = audioEngineStartFunction();
  if (result != kIOReturnSuccess) audioEngineStopFunction();
  return result;
}

IOReturn VelmorUSBAudioEngine2::performAudioEngineStop() {
  return audioEngineStopFunction();
}

IOReturn VelmorUSBAudioEngine2::startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs) {
  const UInt32 runFor =
      runMs + (m_outputsFollowInput ? VelmorUSBAudioTransferStart::kOneShotFollowExtraMs : 0);
  const bool running = getState() == kIOAudioEngineRunning;
  if (running) {
    const IOReturn stopped = audioEngineStopFunction();
    if (stopped != kIOReturnSuccess) return stopped;
  }
  setMuteTimeoutMS(runFor + holdMs);
  m_streamHooks.setOneShotRunning(true);
  const IOReturn result = m_oneShot.run(
      runFor, holdMs,
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine2*>(engine)->audioEngineStartFunction();
      },
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine2*>(engine)->audioEngineStopFunction();
      },
      this);
  m_streamHooks.setOneShotRunning(false);
  if (running) audioEngineStartFunction();
  return result;
}

void VelmorUSBAudioEngine2::stopAudioEngineOneShot() {
  m_oneShot.wake();
}
