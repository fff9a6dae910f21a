/*
 * Joins the audio family's engine to the USB streams: it describes the engine, creates streams for
 * the audio class the device is configured with, and moves samples between the family's buffers
 * and the streams' rings. Mixed output is clipped into a ring unless the engine is muted or a
 * stream error is pending, and input is converted out of one after a wait for the samples to
 * arrive. Recovery flags, the error bit and the class version come from the owning device, which
 * is looked up through the provider.
 */
#include "VelmorUSBAudioEngine2.h"

#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioInputWait.h"
#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStreamConversion.h"
#include "VelmorUSBStringName.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioEngine2, IOAudioEngine)

namespace {

// Position callback for the input wait. The pointer must be the input stream handed to wait() with
// it, since the cast is unchecked.
UInt32 inputPosition(void* stream) {
  return static_cast<VelmorUSBAudioInputStream*>(stream)->getCurrentSampleFrame();
}

}  // namespace

bool VelmorUSBAudioEngine2::initHardware(IOService* provider) {
  auto* owner = OSDynamicCast(VelmorUSBAudioDevice2, provider);
  if (!owner || !IOAudioEngine::initHardware(provider)) return false;
  const UInt32 flags = owner->getRecoveryFlags();
  // With the short names neither the engine nor its streams are described.
  if (!(flags & kRecoveryShortNames)) {
    // Zeroed, so that it still reads as empty when no product string is copied and the fixed
    // description is used.
    char product[513] = {};
    if (IOUSBHostDevice* usb = owner->getUSBDevice()) {
      VelmorUSBStringName::copyDeviceString(usb, usb->getDeviceDescriptor()->iProduct, product,
                                            sizeof(product));
    }
    setDescription(product[0] ? product : "Velmor Quenhardt USB Audio");
  }
  // Either flag is enough to set this.
  outputsFollowInput_ = flags & (kRecoveryClockSources | kRecoveryInputEnvelope);
  if (flags & kRecoveryOneShotAfterWake) {
    if (!oneShot_.init()) return false;
  }
  if (!streamHooks_.init()) return false;
  // The class version can be asked here because the device sets up its configuration before it
  // creates the engine.
  const IOReturn result =
      owner->isTargetUSBAudio0200() ? createAudioStreamsADCV2(owner) : createAudioStreams(owner);
  return result == kIOReturnSuccess;
}

void VelmorUSBAudioEngine2::free() {
  // A terminated stream may outlive its engine; its transfers may not.
  for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
    if (auto* stream = OSDynamicCast(VelmorUSBAudioStream2, getAudioStream(i))) {
      stream->releaseTransfers();
    }
  }
  oneShot_.free();
  streamHooks_.free();
  IOAudioEngine::free();
}

// Null while the engine has no provider, so the sample methods check it before use.
VelmorUSBAudioDevice2* VelmorUSBAudioEngine2::device() const {
  return OSDynamicCast(VelmorUSBAudioDevice2, getProvider());
}

VelmorUSBAudioOutputStream* VelmorUSBAudioEngine2::firstOutputStream() const {
  for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
    if (auto* stream = OSDynamicCast(VelmorUSBAudioOutputStream, getAudioStream(i))) return stream;
  }
  return nullptr;
}

// The family uses this position to erase behind playback, so it follows the first output stream.
// An engine without output streams reports 0.
UInt32 VelmorUSBAudioEngine2::getCurrentSampleFrame() {
  VelmorUSBAudioOutputStream* stream = firstOutputStream();
  return stream ? stream->getCurrentSampleFrame() : 0;
}

IOReturn VelmorUSBAudioEngine2::clipOutputSamples(const void* mixBuf, void* sampleBuf,
                                                  UInt32 firstSampleFrame, UInt32 numSampleFrames,
                                                  const IOAudioStreamFormat* streamFormat,
                                                  IOAudioStream* audioStream) {
  VelmorUSBAudioDevice2* owner = device();
  auto* stream = OSDynamicCast(VelmorUSBAudioStream2, audioStream);
  if (!mixBuf || !sampleBuf || !streamFormat || !stream || !owner) return kIOReturnBadArgument;
  // The ring is left untouched, and success keeps the family's mixing going.
  if (isMuted() || owner->hasStreamError()) return kIOReturnSuccess;
  auto* output = OSDynamicCast(VelmorUSBAudioOutputStream, stream);
  // The right channel is delayed only for two-channel output streams. The held sample lives in the
  // stream, so the delay carries over from one call to the next.
  const bool delayRight = (owner->getRecoveryFlags() & kRecoverySubstituteLengths) && output &&
                          streamFormat->fNumChannels == 2;
  // The samples go to the stream's own ring; sampleBuf is only checked for null.
  VelmorUSBAudioStreamConversion::clipOutput(
      mixBuf, stream->ring(), firstSampleFrame, numSampleFrames, *streamFormat,
      output ? &output->extension() : nullptr, delayRight ? output->heldRightSample() : nullptr);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioEngine2::convertInputSamples(const void* sampleBuf, void* destBuf,
                                                    UInt32 firstSampleFrame, UInt32 numSampleFrames,
                                                    const IOAudioStreamFormat* streamFormat,
                                                    IOAudioStream* audioStream) {
  VelmorUSBAudioDevice2* owner = device();
  auto* stream = OSDynamicCast(VelmorUSBAudioStream2, audioStream);
  if (!sampleBuf || !destBuf || !streamFormat || !stream || !owner || isMuted()) {
    return kIOReturnSuccess;
  }
  auto* input = OSDynamicCast(VelmorUSBAudioInputStream, stream);
  // A sample size of 0 skips the wait, which would otherwise divide by it.
  if (input && input->getSizeOfSample()) {
    VelmorUSBAudioInputWait::wait(
        input->getLock(), inputPosition, input, firstSampleFrame, numSampleFrames,
        input->getSizeOfSampleBuffer() / input->getSizeOfSample(), getSampleRate()->whole);
  }
  const bool delayLeft = (owner->getRecoveryFlags() & kRecoverySubstituteLengths) && input;
  VelmorUSBAudioStreamConversion::convertInput(stream->ring(), destBuf, firstSampleFrame,
                                               numSampleFrames, *streamFormat, delayLeft);
  return kIOReturnSuccess;
}

UInt32 VelmorUSBAudioEngine2::eraseOutputSamples(const void* mixBuf, void* sampleBuf,
                                                 UInt32 firstSampleFrame, UInt32 numSampleFrames,
                                                 const IOAudioStreamFormat* streamFormat,
                                                 IOAudioStream* audioStream) {
  // The family's erase does not know the output stream's extension, so the same range is cleared
  // there separately.
  IOAudioEngine::eraseOutputSamples(mixBuf, sampleBuf, firstSampleFrame, numSampleFrames,
                                    streamFormat, audioStream);
  if (auto* output = OSDynamicCast(VelmorUSBAudioOutputStream, audioStream)) {
    VelmorUSBAudioStreamConversion::eraseExtension(output->ring(), firstSampleFrame,
                                                   numSampleFrames, output->extension());
  }
  return 0;
}

void VelmorUSBAudioEngine2::eraseStreams(IOAudioStreamDirection direction) {
  for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStream2, getAudioStream(i));
    // Streams of another class fail the cast and are skipped, as are those of the other direction.
    if (stream && stream->getDirection() == direction) stream->eraseSampleBuffer();
  }
}

void VelmorUSBAudioEngine2::eraseInputSampleBuffer() {
  eraseStreams(kIOAudioStreamDirectionInput);
}

void VelmorUSBAudioEngine2::eraseOutputSampleBuffer() {
  eraseStreams(kIOAudioStreamDirectionOutput);
}
