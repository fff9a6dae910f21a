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
  m_transfers = createTransfers();
  return m_transfers &&
         m_transfers->initWithAudioEngine(engine->streamHooks(), interfaceDescriptor,
                                          direction == kIOAudioStreamDirectionInput ? 1 : 0,
                                          startChannel, description, nullptr);
}

VelmorUSBAudioStreamControl* VelmorUSBAudioStream2::getTransfers() const {
  return m_transfers;
}

UInt8 VelmorUSBAudioStream2::getInterfaceNumber() const {
  return m_transfers ? m_transfers->getInterfaceNumber() : 0;
}

UInt32 VelmorUSBAudioStream2::getVirtualNumChannels() {
  VelmorUSBAudioEngine2* owner = engine();
  auto* device = owner ? OSDynamicCast(VelmorUSBAudioDevice2, owner->getProvider()) : nullptr;
  VelmorUSBAudioConfiguration3* configuration = device ? device->getConfiguration() : nullptr;
  UInt8 alternate = 0;
  if (!configuration || !m_transfers ||
      m_transfers->getValidAlternateSetting(&alternate) != kIOReturnSuccess) {
    return 0;
  }
  auto* streaming = OSDynamicCast(VelmorUSBAudio0200StreamInterface3,
                                  configuration->getInterface(getInterfaceNumber(), alternate));
  if (!streaming) return 0;
  return device->getNamedChannelCount(getDirection() == kIOAudioStreamDirectionInput,
                                      streaming->getChannels());
}

bool VelmorUSBAudioStream2::willTerminate(IOService* provider, IOOptionBits options) {
  if (m_transfers) m_transfers->willTerminate(this, options);
  return IOAudioStream::willTerminate(provider, options);
}

void VelmorUSBAudioStream2::releaseTransfers() {
  if (!m_transfers) return;
  // Their pipe and interface go with the stream, terminated or not.
  m_transfers->willTerminate(this, 0);
  OSSafeReleaseNULL(m_transfers);
}

void VelmorUSBAudioStream2::free() {
  releaseTransfers();
  if (m_ringAllocation) IOFree(m_ring, m_ringAllocation);
  IOAudioStream::free();
}

void VelmorUSBAudioStream2::transfersRing(UInt8* ring, UInt32 ringSize, UInt32 bytesPerFrame,
                                          UInt32 ringChannels, UInt32 extensionBytes) {
  if (m_ringAllocation) IOFree(m_ring, m_ringAllocation);
  m_ringAllocation = 0;
  m_ring = ring;
  m_ringSize = ring ? ringSize : 0;
  m_bytesPerSampleFrame = bytesPerFrame;
  m_ringChannels = ringChannels;
  ringReplaced(ring ? extensionBytes : 0);
  setSampleBuffer(m_ring, m_ringSize);
}

VelmorUSBAudioEngine2* VelmorUSBAudioStream2::engine() const {
  return OSDynamicCast(VelmorUSBAudioEngine2, getAudioEngine());
}

VelmorUSBAudioStreamConversion::Ring VelmorUSBAudioStream2::ring() const {
  return {m_ring, m_ringSize, m_bytesPerSampleFrame};
}

void VelmorUSBAudioStream2::setRingLayout(UInt32 ringChannels, UInt32 bitWidth) {
  m_ringChannels = ringChannels;
  m_bytesPerSampleFrame = bitWidth / 8 * ringChannels;
}

bool VelmorUSBAudioStream2::allocateRing(UInt32 ringBytes, UInt32 extraBytes) {
  if (m_ringAllocation) IOFree(m_ring, m_ringAllocation);
  m_ringAllocation = ringBytes + extraBytes;
  m_ring = static_cast<UInt8*>(IOMallocZero(m_ringAllocation));
  m_ringSize = m_ring ? ringBytes : 0;
  if (!m_ring) m_ringAllocation = 0;
  setSampleBuffer(m_ring, m_ringSize);
  return m_ring != nullptr;
}

void VelmorUSBAudioStream2::eraseSampleBuffer() {
  if (m_transfers) {
    m_transfers->eraseSampleBuffer();
  } else if (m_ring) {
    std::memset(m_ring, 0, m_ringAllocation);
  }
}

void VelmorUSBAudioStream2::setSavedFormat(const IOAudioStreamFormat* format) {
  if (format) m_savedFormat = *format;
  if (m_transfers) m_transfers->setSavedFormat(format);
}

void VelmorUSBAudioStream2::replaceAvailableFormats(UInt32 channels, UInt32 driverTag,
                                                    const OSArray* rates) {
  clearAvailableFormats();
  m_savedFormat.fNumChannels = channels;
  m_savedFormat.fDriverTag = driverTag;
  IOAudioStreamFormat inverted = m_savedFormat;
  inverted.fIsMixable = !m_savedFormat.fIsMixable;
  for (unsigned int i = 0; rates && i < rates->getCount(); ++i) {
    auto* number = OSDynamicCast(OSNumber, rates->getObject(i));
    if (!number) continue;
    const IOAudioSampleRate rate{number->unsigned32BitValue(), 0};
    addAvailableFormat(&m_savedFormat, &rate, &rate);
    if (m_savedFormat.fBitDepth == 32) addAvailableFormat(&inverted, &rate, &rate);
  }
}

IOReturn VelmorUSBAudioStream2::takeFormat(const IOAudioStreamFormat& format,
                                           const OSArray* rates) {
  setSavedFormat(&format);
  replaceAvailableFormats(format.fNumChannels, format.fDriverTag, rates);
  return IOAudioStream::setFormat(&format, nullptr, nullptr, false);
}

IOReturn VelmorUSBAudioStream2::setFormat(const IOAudioStreamFormat* format,
                                          const IOAudioStreamFormatExtension* formatExtension,
                                          OSDictionary* dictionary, bool callDriver) {
  VelmorUSBAudioEngine2* owner = engine();
  const bool running = owner && owner->getState() == kIOAudioEngineRunning;
  if (running) owner->pauseAudioEngine();
  if (owner && callDriver) owner->beginConfigurationChange();
  auto* device = owner ? OSDynamicCast(VelmorUSBAudioDevice2, owner->getProvider()) : nullptr;
  const bool followRate =
      m_transfers && device && (device->getRecoveryFlags() & kRecoveryFormatPerAlternateSetting);
  const IOReturn result =
      followRate ? setFormatFollowingRate(format, formatExtension, dictionary, callDriver)
                 : IOAudioStream::setFormat(format, formatExtension, dictionary, callDriver);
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
  const IOAudioSampleRate rate{whole ? whole->unsigned32BitValue() : 0, 0};
  for (UInt32 i = 0; i < getNumAvailableFormats(); ++i) {
    IOAudioStreamFormat probe = format;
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
  OSDictionary* made = dictionary ? nullptr : createDictionaryFromFormat(format, nullptr);
  OSDictionary* used = dictionary ? dictionary : made;
  if (!used) return kIOReturnError;
  // The transfers pick the alternate setting, replace the offered formats
  // when it changes, and keep the format that follows it.
  const IOAudioStreamFormat before = *m_transfers->getFormat();
  m_transfers->setFormat(format, used, false);
  const IOAudioStreamFormat followed = *m_transfers->getFormat();
  const IOReturn result = IOAudioStream::setFormat(&followed, formatExtension, used, callDriver);
  // A format the family refused is not the transfers' either.
  if (result != kIOReturnSuccess) m_transfers->setFormatCore(&before, used, false);
  OSSafeReleaseNULL(made);
  return result;
}
