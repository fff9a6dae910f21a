// The changes the device announces or its status poll finds: a new rate,
// new channel names, and the formats offered at a rate.
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSNumber.h>

#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioDevice2.h"
#include "VelmorUSBAudioEngine2.h"
#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStreamInterface3.h"

namespace {

constexpr UInt8 kMaxBytesPerSample = 4;

bool arrayHolds(OSArray* array, UInt32 value) {
  for (unsigned int i = 0; array && i < array->getCount(); ++i) {
    auto* number = OSDynamicCast(OSNumber, array->getObject(i));
    if (number && number->unsigned32BitValue() == value) return true;
  }
  return false;
}

// An alternate setting that becomes formats: two channels or more, format
// type 1, a listed bit resolution in a container of at most four bytes.
bool qualifies(const VelmorUSBAudioStreamInterface3* streaming, OSArray* bitResolutions) {
  if (!streaming) return false;
  const UInt8 bytes = streaming->getBytesPerSample();
  return streaming->getChannels() >= 2 && streaming->getFormatType() == 1 && bytes >= 1 &&
         bytes <= kMaxBytesPerSample && arrayHolds(bitResolutions, streaming->getBitResolution());
}

}  // namespace

IOReturn VelmorUSBAudioEngine2::performSampleRateChange(UInt32 rate) {
  if (rate == getSampleRate()->whole) return kIOReturnSuccess;
  VelmorUSBAudioOutputStream* stream = firstOutputStream();
  const IOAudioStreamFormat* format = stream ? stream->getFormat() : nullptr;
  if (!format) return kIOReturnError;
  const IOAudioSampleRate pair{rate, 0};
  OSDictionary* dictionary = IOAudioStream::createDictionaryFromFormat(format, nullptr);
  OSDictionary* rateDictionary = createDictionaryFromSampleRate(&pair);
  if (!dictionary || !rateDictionary) {
    OSSafeReleaseNULL(dictionary);
    OSSafeReleaseNULL(rateDictionary);
    return kIOReturnError;
  }
  dictionary->setObject("IOAudioSampleRate", rateDictionary);
  rateDictionary->release();
  const IOAudioStreamFormat current = *format;
  const IOReturn result = stream->setFormat(&current, nullptr, dictionary, true);
  dictionary->release();
  if (result == kIOReturnSuccess) setSampleRate(&pair);
  return result;
}

void VelmorUSBAudioEngine2::updateChannelNames() {
  VelmorUSBAudioDevice2* owner = device();
  OSDictionary* names = owner ? OSDictionary::withCapacity(8) : nullptr;
  if (!names) return;
  for (IOAudioStreamDirection direction :
       {kIOAudioStreamDirectionInput, kIOAudioStreamDirectionOutput}) {
    for (UInt32 i = 0; i < getNumAudioStreams(); ++i) {
      IOAudioStream* stream = getAudioStream(i);
      const IOAudioStreamFormat* format = stream ? stream->getFormat() : nullptr;
      if (!format || stream->getDirection() != direction) continue;
      owner->requests().addChannelNames(direction == kIOAudioStreamDirectionInput,
                                        format->fNumChannels, names);
    }
  }
  if (names->getCount() > 0) setProperty("IOAudioEngineChannelNames", names);
  names->release();
}

void VelmorUSBAudioEngine2::performUpdateChannelNames() {
  VelmorUSBAudioInputStream* input = nullptr;
  for (UInt32 i = 0; i < getNumAudioStreams() && !input; ++i) {
    input = OSDynamicCast(VelmorUSBAudioInputStream, getAudioStream(i));
  }
  const IOAudioSampleRate rate = *getSampleRate();
  if (input && input->getVirtualNumChannels() != input->getFormat()->fNumChannels) {
    const IOAudioStreamFormat current = *input->getFormat();
    OSDictionary* dictionary = IOAudioStream::createDictionaryFromFormat(&current, nullptr);
    OSDictionary* rateDictionary = createDictionaryFromSampleRate(&rate);
    if (dictionary && rateDictionary) {
      dictionary->setObject("IOAudioSampleRate", rateDictionary);
      input->setFormat(&current, nullptr, dictionary, true);
    }
    OSSafeReleaseNULL(dictionary);
    OSSafeReleaseNULL(rateDictionary);
  }
  if (rate.whole) updateChannelNames();
}

bool VelmorUSBAudioEngine2::isAvailableSampleRate(UInt32 rate) {
  VelmorUSBAudioDevice2* owner = device();
  VelmorUSBAudioConfiguration3* configuration = owner ? owner->getConfiguration() : nullptr;
  OSArray* bits = owner ? owner->getBitResolutionArray() : nullptr;
  if (!configuration || !bits || !arrayHolds(owner->getSampleRateArray(), rate)) return false;
  for (UInt8 number = 0; number < configuration->getNumInterfaces(); ++number) {
    OSArray* alternates = configuration->getInterface(number);
    for (unsigned int i = 0; alternates && i < alternates->getCount(); ++i) {
      auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3, alternates->getObject(i));
      if (qualifies(streaming, bits) && streaming->isAvailableSampleRate(rate)) return true;
    }
  }
  return false;
}

IOReturn VelmorUSBAudioEngine2::limitAvailableFormats(UInt32 rate) {
  VelmorUSBAudioDevice2* owner = device();
  VelmorUSBAudioConfiguration3* configuration = owner ? owner->getConfiguration() : nullptr;
  OSArray* rates = owner ? owner->getSampleRateArray() : nullptr;
  OSArray* bits = owner ? owner->getBitResolutionArray() : nullptr;
  if (!configuration || !rates || !bits) return kIOReturnError;
  const bool onlyThisRate = owner->getRecoveryFlags() & kRecoveryDeviceRateOnly;
  // Each stream knows its own interface, so no interface is given to the
  // wrong stream.
  for (UInt32 s = 0; s < getNumAudioStreams(); ++s) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStream2, getAudioStream(s));
    if (!stream || !stream->getTransfers()) return kIOReturnInternalError;
    stream->clearAvailableFormats();
    const UInt8 number = stream->getInterfaceNumber();
    OSArray* alternates = configuration->getInterface(number);
    for (unsigned int alternate = 0; alternates && alternate < alternates->getCount();
         ++alternate) {
      auto* streaming =
          OSDynamicCast(VelmorUSBAudioStreamInterface3, alternates->getObject(alternate));
      if (!qualifies(streaming, bits)) continue;
      IOAudioStreamFormat format{};
      streaming->makeAudioStreamFormat(&format, streaming->getChannels(),
                                       (alternate << 8) | number);
      IOAudioStreamFormat inverted = format;
      inverted.fIsMixable = !format.fIsMixable;
      for (unsigned int i = 0; i < rates->getCount(); ++i) {
        auto* listed = OSDynamicCast(OSNumber, rates->getObject(i));
        if (!listed || !streaming->isAvailableSampleRate(listed->unsigned32BitValue())) continue;
        if (onlyThisRate && listed->unsigned32BitValue() != rate) continue;
        const IOAudioSampleRate pair{listed->unsigned32BitValue(), 0};
        stream->addAvailableFormat(&format, &pair, &pair);
        if (format.fBitDepth == 32) stream->addAvailableFormat(&inverted, &pair, &pair);
      }
    }
  }
  return kIOReturnSuccess;
}
