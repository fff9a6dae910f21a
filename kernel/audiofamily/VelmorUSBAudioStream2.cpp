/*
 * Backs an IOAudioStream with a transfers object that it creates at initialisation and then passes
 * formats, erasing and termination on to. The sample ring is either allocated here or handed in
 * from outside; ringAllocation_ is nonzero only for the stream's own, and so decides whether the
 * stream frees it. A format change pauses a running engine and goes straight to the family or,
 * when a device recovery flag asks for it, through the transfers first, which may settle on
 * another channel count. The offered formats are rebuilt from savedFormat_, so that has to be
 * current before they are replaced.
 */
#include "VelmorUSBAudioStream2.h"

#include <IOKit/IOLib.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include <cstring>

#include "VelmorUSBAudio0200StreamInterface3.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStream3.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioStream2, IOAudioStream)

UInt32 VelmorUSBAudioStream2::countNamedChannels(const OSArray* names) {
  if (!names) return 0;
  UInt32 count = 0;
  // Counts the entries before the first string "NA", or the whole array without one; an entry that
  // is not a string still counts. For example "Left", "Right", "NA", "Sub" gives 2.
  for (; count < names->getCount(); ++count) {
    auto* name = OSDynamicCast(OSString, names->getObject(count));
    if (name && std::strcmp(name->getCStringNoCopy(), "NA") == 0) break;
  }
  return count;
}

bool VelmorUSBAudioStream2::initWithAudioEngine(VelmorUSBAudioEngine2* engine,
                                                const IOUSBInterfaceDescriptor* interfaceDescriptor,
                                                IOAudioStreamDirection direction,
                                                UInt32 startChannel, const char* description,
                                                OSDictionary* properties) {
  if (!engine || !IOAudioStream::initWithAudioEngine(engine, direction, startChannel, description,
                                                     properties)) {
    return false;
  }
  // If the transfers then fail to initialise, transfers_ stays set and releaseTransfers lets them
  // go from free.
  transfers_ = createTransfers();
  return transfers_ &&
         transfers_->initWithAudioEngine(engine->streamHooks(), interfaceDescriptor,
                                         direction == kIOAudioStreamDirectionInput ? 1 : 0,
                                         startChannel, description, nullptr);
}

VelmorUSBAudioStreamControl* VelmorUSBAudioStream2::getTransfers() const {
  return transfers_;
}

UInt8 VelmorUSBAudioStream2::getInterfaceNumber() const {
  // 0 is also a valid USB interface number, so it does not by itself show that there are no
  // transfers.
  return transfers_ ? transfers_->getInterfaceNumber() : 0;
}

UInt32 VelmorUSBAudioStream2::getVirtualNumChannels() {
  VelmorUSBAudioEngine2* owner = engine();
  auto* device = owner ? OSDynamicCast(VelmorUSBAudioDevice2, owner->getProvider()) : nullptr;
  VelmorUSBAudioConfiguration3* configuration = device ? device->getConfiguration() : nullptr;
  UInt8 alternate = 0;
  // The channel count depends on the alternate setting, so without a valid one the answer is 0, as
  // it is when the engine, device, configuration or transfers are absent.
  if (!configuration || !transfers_ ||
      transfers_->getValidAlternateSetting(&alternate) != kIOReturnSuccess) {
    return 0;
  }
  auto* streaming = OSDynamicCast(VelmorUSBAudio0200StreamInterface3,
                                  configuration->getInterface(getInterfaceNumber(), alternate));
  if (!streaming) return 0;
  return device->getNamedChannelCount(getDirection() == kIOAudioStreamDirectionInput,
                                      streaming->getChannels());
}

bool VelmorUSBAudioStream2::willTerminate(IOService* provider, IOOptionBits options) {
  if (transfers_) transfers_->willTerminate(this, options);
  return IOAudioStream::willTerminate(provider, options);
}

void VelmorUSBAudioStream2::releaseTransfers() {
  // The pointer is cleared after the release, so a second call does nothing.
  if (!transfers_) return;
  // Their pipe and interface go with the stream, terminated or not.
  transfers_->willTerminate(this, 0);
  OSSafeReleaseNULL(transfers_);
}

void VelmorUSBAudioStream2::free() {
  releaseTransfers();
  // IOFree needs the full allocated size, extra bytes included, which ringSize_ leaves out. A ring
  // handed in has ringAllocation_ 0 and is left to its owner.
  if (ringAllocation_) IOFree(ring_, ringAllocation_);
  IOAudioStream::free();
}

void VelmorUSBAudioStream2::transfersRing(UInt8* ring, UInt32 ringSize, UInt32 bytesPerFrame,
                                          UInt32 ringChannels, UInt32 extensionBytes) {
  if (ringAllocation_) IOFree(ring_, ringAllocation_);
  // Marks the new ring as not the stream's own, so neither free nor a later replacement releases
  // it.
  ringAllocation_ = 0;
  ring_ = ring;
  ringSize_ = ring ? ringSize : 0;
  bytesPerSampleFrame_ = bytesPerFrame;
  ringChannels_ = ringChannels;
  // Called once the ring fields describe the new ring, and before the family is given the buffer.
  // A null ring is reported with no extension and a size of 0.
  ringReplaced(ring ? extensionBytes : 0);
  setSampleBuffer(ring_, ringSize_);
}

VelmorUSBAudioEngine2* VelmorUSBAudioStream2::engine() const {
  return OSDynamicCast(VelmorUSBAudioEngine2, getAudioEngine());
}

VelmorUSBAudioStreamConversion::Ring VelmorUSBAudioStream2::ring() const {
  return {ring_, ringSize_, bytesPerSampleFrame_};
}

void VelmorUSBAudioStream2::setRingLayout(UInt32 ringChannels, UInt32 bitWidth) {
  ringChannels_ = ringChannels;
  // The division comes first, so the width has to be a multiple of 8: 24 bits and 2 channels give
  // 3 * 2 = 6 bytes.
  bytesPerSampleFrame_ = bitWidth / 8 * ringChannels;
}

bool VelmorUSBAudioStream2::allocateRing(UInt32 ringBytes, UInt32 extraBytes) {
  // The old ring goes before the new one is allocated, so a failure leaves the stream with no ring
  // and a size of 0, not with the former one.
  if (ringAllocation_) IOFree(ring_, ringAllocation_);
  ringAllocation_ = ringBytes + extraBytes;
  ring_ = static_cast<UInt8*>(IOMallocZero(ringAllocation_));
  // The family learns only ringBytes; the extra bytes lie behind the ring's end and count only in
  // ringAllocation_.
  ringSize_ = ring_ ? ringBytes : 0;
  if (!ring_) ringAllocation_ = 0;
  setSampleBuffer(ring_, ringSize_);
  return ring_ != nullptr;
}

void VelmorUSBAudioStream2::eraseSampleBuffer() {
  if (transfers_) {
    transfers_->eraseSampleBuffer();
  } else if (ring_) {
    std::memset(ring_, 0, ringAllocation_);
  }
}

void VelmorUSBAudioStream2::setSavedFormat(const IOAudioStreamFormat* format) {
  // Null leaves the saved format as it was, yet is still passed on to the transfers.
  if (format) savedFormat_ = *format;
  if (transfers_) transfers_->setSavedFormat(format);
}

void VelmorUSBAudioStream2::replaceAvailableFormats(UInt32 channels, UInt32 driverTag,
                                                    const OSArray* rates) {
  clearAvailableFormats();
  savedFormat_.fNumChannels = channels;
  savedFormat_.fDriverTag = driverTag;
  // Copied after the channels and driver tag are set, so both variants differ in nothing but
  // mixability.
  IOAudioStreamFormat inverted = savedFormat_;
  inverted.fIsMixable = !savedFormat_.fIsMixable;
  for (unsigned int i = 0; rates && i < rates->getCount(); ++i) {
    auto* number = OSDynamicCast(OSNumber, rates->getObject(i));
    if (!number) continue;
    const IOAudioSampleRate rate{number->unsigned32BitValue(), 0};
    // The rate is both lower and upper bound, so each entry offers one discrete rate. Rates of
    // 44100 and 48000 give two entries at 16 bits and four at 32, where the inverted variant is
    // added.
    addAvailableFormat(&savedFormat_, &rate, &rate);
    if (savedFormat_.fBitDepth == 32) addAvailableFormat(&inverted, &rate, &rate);
  }
}

IOReturn VelmorUSBAudioStream2::takeFormat(const IOAudioStreamFormat& format,
                                           const OSArray* rates) {
  setSavedFormat(&format);
  replaceAvailableFormats(format.fNumChannels, format.fDriverTag, rates);
  // Names the base class to bypass this class's override, with its pausing and rerouting, and
  // passes false so that the driver is not called.
  return IOAudioStream::setFormat(&format, nullptr, nullptr, false);
}

IOReturn VelmorUSBAudioStream2::setFormat(const IOAudioStreamFormat* format,
                                          const IOAudioStreamFormatExtension* formatExtension,
                                          OSDictionary* dictionary, bool callDriver) {
  VelmorUSBAudioEngine2* owner = engine();
  // Read before the pause, so that an engine that was not running is not started by the resume
  // below.
  const bool running = owner && owner->getState() == kIOAudioEngineRunning;
  if (running) owner->pauseAudioEngine();
  if (owner && callDriver) owner->beginConfigurationChange();
  auto* device = owner ? OSDynamicCast(VelmorUSBAudioDevice2, owner->getProvider()) : nullptr;
  const bool followRate =
      transfers_ && device && (device->getRecoveryFlags() & kRecoveryFormatPerAlternateSetting);
  const IOReturn result =
      followRate ? setFormatFollowingRate(format, formatExtension, dictionary, callDriver)
                 : IOAudioStream::setFormat(format, formatExtension, dictionary, callDriver);
  // Runs under the same condition as the begin above and whatever the result, so that a refused
  // format also closes the configuration change.
  if (owner && callDriver) owner->completeConfigurationChange();
  if (running) {
    owner->setMuteTimeoutMS(2000);
    owner->resumeAudioEngine();
  }
  return result;
}

bool VelmorUSBAudioStream2::offersLayout(const IOAudioStreamFormat& format,
                                         OSDictionary* dictionary) const {
  auto* rateDictionary =
      dictionary ? OSDynamicCast(OSDictionary, dictionary->getObject("IOAudioSampleRate"))
                 : nullptr;
  auto* whole =
      rateDictionary
          ? OSDynamicCast(OSNumber, rateDictionary->getObject("IOAudioSampleRateWholeNumber"))
          : nullptr;
  // A whole rate of 0 stands for no rate given, and the match below then ignores the rate.
  const IOAudioSampleRate rate{whole ? whole->unsigned32BitValue() : 0, 0};
  for (UInt32 i = 0; i < getNumAvailableFormats(); ++i) {
    IOAudioStreamFormat probe = format;
    // Borrowing each offered channel count keeps the channels from causing a refusal: a request
    // for 6 channels passes where only 2 are offered, if the rest matches.
    probe.fNumChannels = getAvailableFormat(i)->format.fNumChannels;
    if (matchesAvailableFormat(&probe, rate.whole ? &rate : nullptr)) return true;
  }
  return false;
}

IOReturn VelmorUSBAudioStream2::setFormatFollowingRate(
    const IOAudioStreamFormat* format, const IOAudioStreamFormatExtension* formatExtension,
    OSDictionary* dictionary, bool callDriver) {
  if (!format) return kIOReturnBadArgument;
  // Refused before the transfers ask the device for a rate or replace the
  // offered formats: the alternate setting changes only the channels.
  if (!offersLayout(*format, dictionary)) return kIOReturnBadArgument;
  // Only a dictionary made here is released at the end; the caller's is merely borrowed through
  // used.
  OSDictionary* made = dictionary ? nullptr : createDictionaryFromFormat(format, nullptr);
  OSDictionary* used = dictionary ? dictionary : made;
  if (!used) return kIOReturnError;
  // The transfers pick the alternate setting, replace the offered formats
  // when it changes, and keep the format that follows it.
  const IOAudioStreamFormat before = *transfers_->getFormat();
  transfers_->setFormat(format, used, false);
  // Read back because the channels may differ from those requested; the family has to get the
  // format that the transfers settled on.
  const IOAudioStreamFormat followed = *transfers_->getFormat();
  const IOReturn result = IOAudioStream::setFormat(&followed, formatExtension, used, callDriver);
  // A format the family refused is not the transfers' either.
  if (result != kIOReturnSuccess) transfers_->setFormatCore(&before, used, false);
  OSSafeReleaseNULL(made);
  return result;
}
