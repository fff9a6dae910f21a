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
  if (result == kIOReturnSuccess)
    result = VelmorUSBAudioTransferStart::prepare(inputs, m_inputAsynchronous, 0, 0);
  if (result == kIOReturnSuccess)
    result = VelmorUSBAudioTransferStart::prepare(outputs, m_inputAsynchronous, 0, 0);
  // Streams without transfers have nothing to start on the frame clock.
  if (result == kIOReturnSuccess && inputs->getCount() + outputs->getCount() > 0) {
    result = VelmorUSBAudioTransferStart::start(
        inputs, outputs, VelmorUSBAudioTransferStart::settledFrameNumber(usb), false);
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

IOReturn VelmorUSBAudioEngine2::performAudioEngineStart() {
  const IOReturn result = audioEngineStartFunction();
  if (result != kIOReturnSuccess) audioEngineStopFunction();
  return result;
}

IOReturn VelmorUSBAudioEngine2::performAudioEngineStop() {
  return audioEngineStopFunction();
}

IOReturn VelmorUSBAudioEngine2::startAudioEngineOneShot(UInt32 runMs, UInt32 holdMs) {
  constexpr UInt32 kFollowExtraMs = 80;
  const UInt32 runFor = runMs + (m_outputsFollowInput ? kFollowExtraMs : 0);
  const bool running = getState() == kIOAudioEngineRunning;
  if (running) {
    const IOReturn stopped = audioEngineStopFunction();
    if (stopped != kIOReturnSuccess) return stopped;
  }
  setMuteTimeoutMS(runFor + holdMs);
  const IOReturn result = m_oneShot.run(
      runFor, holdMs,
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine2*>(engine)->audioEngineStartFunction();
      },
      [](void* engine) {
        return static_cast<VelmorUSBAudioEngine2*>(engine)->audioEngineStopFunction();
      },
      this);
  if (running) audioEngineStartFunction();
  return result;
}

void VelmorUSBAudioEngine2::stopAudioEngineOneShot() {
  m_oneShot.wake();
}
