/*
 * Turns the calls of the shared stream creation into calls on the family's engine, streams and
 * device. The walk knows a stream only by its transfers, so the calls that name transfers first
 * look up the family's stream around them. From createStream until addStream or releaseStream a
 * new stream is reachable only through building_, so one stream must be finished before the next
 * is created. Format calls then either set the family's stream and the transfers directly or go
 * through the engine's performFormatChange, while questions about configuration, flags and rates
 * pass straight to the device.
 */
#include "VelmorUSBAudioEngine2Creation.h"

#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStream2.h"
#include "VelmorUSBAudioStreamControl.h"

// The stream being built is tried first, because the engine cannot find it before addStream. Null
// when neither has these transfers.
VelmorUSBAudioStream2* VelmorUSBAudioEngine2Creation::streamOf(
    VelmorUSBAudioStreamControl* transfers) const {
  if (building_ && building_->getTransfers() == transfers) return building_;
  return engine_->streamOfTransfers(transfers);
}

VelmorUSBAudioStreamControl* VelmorUSBAudioEngine2Creation::createStream(
    const IOUSBInterfaceDescriptor* interfaceDescriptor, bool isInput, UInt32 startingChannel) {
  // building_ keeps the reference that creation returned; addStream or releaseStream gives it up.
  building_ = engine_->createAudioStream(
      interfaceDescriptor, isInput ? kIOAudioStreamDirectionInput : kIOAudioStreamDirectionOutput,
      startingChannel);
  return building_ ? building_->getTransfers() : nullptr;
}

IOReturn VelmorUSBAudioEngine2Creation::addStream(VelmorUSBAudioStreamControl* transfers) {
  // The lookup has to come before building_ is cleared, since a new stream is found only there.
  VelmorUSBAudioStream2* stream = streamOf(transfers);
  building_ = nullptr;
  if (!stream) return kIOReturnBadArgument;
  // The creation reference is dropped after a failed add too, so the transfers must not be used
  // after an error here.
  const IOReturn result = engine_->addAudioStream(stream);
  stream->release();  // the engine holds it
  return result;
}

void VelmorUSBAudioEngine2Creation::releaseStream(VelmorUSBAudioStreamControl* transfers) {
  if (VelmorUSBAudioStream2* stream = streamOf(transfers)) stream->release();
  building_ = nullptr;
}

// The index counts only streams of the wanted direction that have transfers. With one input
// followed by two outputs, getStream(false, 1) skips the input, counts the first output down from
// 1 to 0 and returns the second.
VelmorUSBAudioStreamControl* VelmorUSBAudioEngine2Creation::getStream(bool isInput, UInt32 index) {
  const IOAudioStreamDirection direction =
      isInput ? kIOAudioStreamDirectionInput : kIOAudioStreamDirectionOutput;
  for (UInt32 i = 0; i < engine_->getNumAudioStreams(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStream2, engine_->getAudioStream(i));
    if (!stream || !stream->getTransfers() || stream->getDirection() != direction) continue;
    if (index-- == 0) return stream->getTransfers();
  }
  return nullptr;
}

void VelmorUSBAudioEngine2Creation::setInputAsynchronous(bool asynchronous) {
  engine_->setInputAsynchronous(asynchronous);
}

void VelmorUSBAudioEngine2Creation::addAvailableFormat(VelmorUSBAudioStreamControl* transfers,
                                                       const IOAudioStreamFormat& format,
                                                       const IOAudioSampleRate& rate) {
  VelmorUSBAudioStream2* stream = streamOf(transfers);
  if (!stream) return;
  // The same rate is given as lowest and highest, so each entry stands for one rate and not a
  // range.
  stream->addAvailableFormat(&format, &rate, &rate);
  // The bit depth decides, not the width: a mixable 32-bit format at 48000 is also listed as not
  // mixable at 48000, while 24 valid bits in a 32-bit slot get one entry.
  if (format.fBitDepth == 32 && device_->isTargetUSBAudio0200()) {
    IOAudioStreamFormat inverted = format;
    inverted.fIsMixable = !format.fIsMixable;
    stream->addAvailableFormat(&inverted, &rate, &rate);
  }
}

void VelmorUSBAudioEngine2Creation::clearAvailableFormats(VelmorUSBAudioStreamControl* transfers) {
  if (VelmorUSBAudioStream2* stream = streamOf(transfers)) stream->clearAvailableFormats();
}

// Both sides keep a saved format, so they are set together; the transfers' is set even when no
// family stream is found.
void VelmorUSBAudioEngine2Creation::setSavedFormat(VelmorUSBAudioStreamControl* transfers,
                                                   const IOAudioStreamFormat& format) {
  transfers->setSavedFormat(&format);
  if (VelmorUSBAudioStream2* stream = streamOf(transfers)) stream->setSavedFormat(&format);
}

bool VelmorUSBAudioEngine2Creation::formatsPerAlternateSetting() const {
  return device_->getRecoveryFlags() & kRecoveryFormatPerAlternateSetting;
}

IOReturn VelmorUSBAudioEngine2Creation::takeFormat(VelmorUSBAudioStream2* stream,
                                                   const IOAudioStreamFormat& format) {
  // The channels are narrowed before the stream takes the format, so what it offers and what it
  // runs have the same count.
  return stream->takeFormat(engine_->withVirtualChannels(stream, format),
                            device_->getSampleRateArray());
}

IOReturn VelmorUSBAudioEngine2Creation::setCurrentFormat(VelmorUSBAudioStreamControl* transfers,
                                                         const IOAudioStreamFormat& format) {
  VelmorUSBAudioStream2* stream = streamOf(transfers);
  if (!stream) return kIOReturnBadArgument;
  if (formatsPerAlternateSetting()) {
    // The family's stream goes first and the transfers follow only if it accepts. They are given
    // stream->getFormat() and not format, because takeFormat may have lowered the channel count.
    const IOReturn result = takeFormat(stream, format);
    return result == kIOReturnSuccess ? transfers->setFormat(stream->getFormat(), false) : result;
  }
  // With false the family records the format without calling the driver, so the transfers are told
  // separately afterwards.
  const IOReturn result = stream->setFormat(&format, false);
  return result == kIOReturnSuccess ? transfers->setFormat(&format, false) : result;
}

IOReturn VelmorUSBAudioEngine2Creation::performFormatChange(VelmorUSBAudioStreamControl* transfers,
                                                            const IOAudioStreamFormat* format,
                                                            const IOAudioSampleRate* rate) {
  VelmorUSBAudioStream2* stream = streamOf(transfers);
  if (stream && format && formatsPerAlternateSetting()) {
    const IOReturn result = takeFormat(stream, *format);
    if (result != kIOReturnSuccess) return result;
    // The stream's own format is passed on, as takeFormat may have changed the channels of the one
    // given.
    return engine_->performFormatChange(stream, stream->getFormat(), rate);
  }
  // When no stream was found the engine gets null, and then treats its streams as followers of the
  // change, with none of them as its target.
  return engine_->performFormatChange(stream, format, rate);
}

void VelmorUSBAudioEngine2Creation::setSampleRate(const IOAudioSampleRate* rate) {
  engine_->setSampleRate(rate);
}

void VelmorUSBAudioEngine2Creation::updateChannelNames() {
  engine_->updateChannelNames();
}

VelmorUSBAudioConfiguration3* VelmorUSBAudioEngine2Creation::getConfiguration() {
  return device_->getConfiguration();
}

UInt32 VelmorUSBAudioEngine2Creation::getRecoveryFlags() const {
  return device_->getRecoveryFlags();
}

OSArray* VelmorUSBAudioEngine2Creation::getSampleRateArray() {
  return device_->getSampleRateArray();
}

OSArray* VelmorUSBAudioEngine2Creation::getBitResolutionArray() {
  return device_->getBitResolutionArray();
}

SInt32 VelmorUSBAudioEngine2Creation::getAdjustStartSamples() const {
  return device_->getAdjustStartSamples();
}

IOReturn VelmorUSBAudioEngine2Creation::getDeviceCurrentSampleRate(UInt32* rate,
                                                                   bool retryOnStall) {
  return device_->requests().getDeviceCurrentSampleRate(rate, retryOnStall);
}

// The device itself implements the clock requests, so nothing new is created and the caller owns
// nothing.
VelmorUSBAudioClockRequests* VelmorUSBAudioEngine2Creation::clockRequests() {
  return device_;
}
