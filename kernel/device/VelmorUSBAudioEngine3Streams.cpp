// Stream creation from the descriptor model and the personality, for both
// Audio Class versions, and the rate checks that walk the same settings.
#include <libkern/c++/OSNumber.h>

#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudio0200StreamInterface3.h"
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"

namespace {

constexpr UInt8 kSynchronizationAsynchronous = 0x04;
constexpr UInt8 kMaxBytesPerSample = 4;

bool arrayHolds(OSArray* array, UInt32 value) {
  for (unsigned int i = 0; array && i < array->getCount(); ++i) {
    OSNumber* number = OSDynamicCast(OSNumber, array->getObject(i));
    if (number && number->unsigned32BitValue() == value) return true;
  }
  return false;
}

UInt32 numberAt(OSArray* array, unsigned int index) {
  OSNumber* number = OSDynamicCast(OSNumber, array->getObject(index));
  return number ? number->unsigned32BitValue() : 0;
}

UInt32 driverTag(UInt32 alternateSetting, UInt32 interfaceNumber) {
  return (alternateSetting << 8) | interfaceNumber;
}

// Every alternate setting that qualifies, interface by interface, with its
// format: visit(number, alternate, streaming, format) for each, then
// endInterface() after an interface's last one. The first error ends it.
template <typename Qualifies, typename Visit, typename EndInterface>
IOReturn walkAlternateSettings(VelmorUSBAudioConfiguration3* configuration, Qualifies qualifies,
                               Visit visit, EndInterface endInterface) {
  for (UInt8 number = 0; number < configuration->getNumInterfaces(); ++number) {
    OSArray* alternates = configuration->getInterface(number);
    for (unsigned int alternate = 0; alternates && alternate < alternates->getCount();
         ++alternate) {
      auto* streaming =
          OSDynamicCast(VelmorUSBAudioStreamInterface3, alternates->getObject(alternate));
      if (!qualifies(streaming)) continue;
      IOAudioStreamFormat format{};
      streaming->makeAudioStreamFormat(&format, streaming->getChannels(),
                                       driverTag(alternate, number));
      const IOReturn result = visit(number, alternate, streaming, format);
      if (result != kIOReturnSuccess) return result;
    }
    const IOReturn result = endInterface();
    if (result != kIOReturnSuccess) return result;
  }
  return kIOReturnSuccess;
}

}  // namespace

bool VelmorUSBAudioEngine3::qualifies(const VelmorUSBAudioStreamInterface3* streaming,
                                      bool audioClass2) const {
  if (!streaming) return false;
  if (audioClass2 && !OSDynamicCast(VelmorUSBAudio0200StreamInterface3,
                                    const_cast<VelmorUSBAudioStreamInterface3*>(streaming))) {
    return false;
  }
  // Mono alternate settings never become formats, nor do containers wider
  // than four bytes: the format's bit width is one byte.
  const UInt8 bytes = streaming->getBytesPerSample();
  return streaming->getChannels() >= 2 && streaming->getFormatType() == 1 && bytes >= 1 &&
         bytes <= kMaxBytesPerSample &&
         arrayHolds(device()->getBitResolutionArray(), streaming->getBitResolution());
}

bool VelmorUSBAudioEngine3::listsRate(UInt32 rate) const {
  return arrayHolds(device()->getSampleRateArray(), rate);
}

VelmorUSBAudioStreamControl* VelmorUSBAudioEngine3::openStream(
    VelmorUSBAudioDevice3* owner, const VelmorUSBAudioStreamInterface3* streaming,
    const UInt32* startChannel) {
  const bool isInput = streaming->isInput();
  if (isInput) {
    m_inputAsynchronous = streaming->getSynchronizationType() == kSynchronizationAsynchronous;
  }
  VelmorUSBAudioStreamControl* stream =
      createAudioStream(streaming->getInterfaceDescriptor(),
                        isInput ? kIODirectionIn : kIODirectionOut, startChannel[isInput]);
  if (stream && !isInput) stream->setAdjustStartSamples(owner->getAdjustStartSamples());
  return stream;
}

IOReturn VelmorUSBAudioEngine3::closeAlternateSetting(
    VelmorUSBAudioStreamControl* stream, const VelmorUSBAudioStreamInterface3* streaming,
    const IOAudioStreamFormat* format, UInt32* startChannel) {
  startChannel[streaming->isInput()] += streaming->getChannels();
  const IOReturn result = stream->setFormat(format, false);
  // A stream not yet added is held by this walk alone.
  if (result != kIOReturnSuccess) stream->streamService()->release();
  return result;
}

IOReturn VelmorUSBAudioEngine3::finishInterfaceStream(VelmorUSBAudioStreamControl** stream) {
  VelmorUSBAudioStreamControl* made = *stream;
  *stream = nullptr;
  return made ? finishStream(made) : kIOReturnSuccess;
}

// Adds the interface's stream below the engine and to its direction's list.
IOReturn VelmorUSBAudioEngine3::finishStream(VelmorUSBAudioStreamControl* stream) {
  IOReturn result = addAudioStream(stream);
  if (result == kIOReturnSuccess) {
    OSArray*& list = stream->getDirection() == kIODirectionIn ? m_inputStreams : m_outputStreams;
    if (!list) list = OSArray::withCapacity(2);
    if (!list || !list->setObject(stream->streamService())) result = kIOReturnNoMemory;
  }
  stream->streamService()->release();  // the list and the attachment hold it
  return result;
}

IOReturn VelmorUSBAudioEngine3::finishStreamCreation(const Choice& choice) {
  if (!m_inputStreams || !m_inputStreams->getCount() || !m_outputStreams ||
      !m_outputStreams->getCount()) {
    return kIOReturnNoDevice;
  }
  auto* output = OSDynamicCast(VelmorUSBAudioStreamControl, m_outputStreams->getObject(0));
  const UInt32 flags = device()->getRecoveryFlags();
  IOReturn result = kIOReturnSuccess;
  if (flags & kRecoveryFormatPerAlternateSetting) {
    result = performFormatChange(output, &choice.format, &choice.rate);
  } else {
    result = performFormatChange(output, nullptr, &choice.rate);
    if (result == kIOReturnSuccess && (flags & kRecoveryChannelNames)) updateChannelNames();
  }
  if (result != kIOReturnSuccess) return result;
  setSampleRate(&choice.rate);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioEngine3::createAudioStreams(VelmorUSBAudioDevice3* owner) {
  VelmorUSBAudioConfiguration3* configuration = owner->getConfiguration();
  OSArray* rates = owner->getSampleRateArray();
  OSArray* bits = owner->getBitResolutionArray();
  const UInt32 flags = owner->getRecoveryFlags();
  const bool perAlternate = flags & kRecoveryFormatPerAlternateSetting;
  UInt32 deviceRate = 0;
  if (flags & (kRecoveryDeviceRateOnly | kRecoveryDeviceRate)) {
    const IOReturn result = owner->getDeviceCurrentSampleRate(&deviceRate, true);
    if (result != kIOReturnSuccess) return result;
  }
  Choice choice;
  UInt32 startChannel[2] = {1, 1};                // output, input
  VelmorUSBAudioStreamControl* stream = nullptr;  // the interface's
  auto visit = [&](UInt8, unsigned int alternate, const VelmorUSBAudioStreamInterface3* streaming,
                   const IOAudioStreamFormat& format) -> IOReturn {
    bool passed = false;
    for (unsigned int i = 0; i < rates->getCount(); ++i) {
      const UInt32 rate = numberAt(rates, i);
      if (!streaming->isAvailableSampleRate(rate)) continue;
      if ((flags & kRecoveryDeviceRateOnly) && rate != deviceRate) continue;
      if (!stream) {
        stream = openStream(owner, streaming, startChannel);
        if (!stream) return kIOReturnNoMemory;
      }
      const IOAudioSampleRate pair{rate, 0};
      if (!perAlternate) stream->addAvailableFormat(&format, &pair, &pair);
      if (!choice.chosen && (!perAlternate || stream->isValidAlternateSetting(alternate))) {
        choice = {pair, format, true};
      }
      if ((flags & kRecoveryDeviceRate) && rate == deviceRate) choice = {pair, format, true};
      passed = true;
    }
    if (!passed) return kIOReturnSuccess;
    if (perAlternate) stream->setSavedFormat(&choice.format);
    return closeAlternateSetting(stream, streaming, &format, startChannel);
  };
  if (configuration && rates && bits) {
    const IOReturn result = walkAlternateSettings(
        configuration, [&](const auto* streaming) { return qualifies(streaming, false); }, visit,
        [&] { return finishInterfaceStream(&stream); });
    if (result != kIOReturnSuccess) return result;
  }
  return finishStreamCreation(choice);
}

IOReturn VelmorUSBAudioEngine3::createAudioStreamsADCV2(VelmorUSBAudioDevice3* owner) {
  VelmorUSBAudioConfiguration3* configuration = owner->getConfiguration();
  auto* control = OSDynamicCast(VelmorUSBAudio0200ControlInterface3,
                                configuration ? configuration->getControlInterface() : nullptr);
  if (!control) return kIOReturnNoDevice;
  OSArray* rates = owner->getSampleRateArray();
  OSArray* bits = owner->getBitResolutionArray();
  UInt32 deviceRate = 0;
  if (rates && bits) {
    const IOReturn result = control->getCurrentSampleRate(owner, &deviceRate);
    if (result != kIOReturnSuccess) return result;
  }
  const bool perAlternate = owner->getRecoveryFlags() & kRecoveryFormatPerAlternateSetting;
  Choice choice;
  Choice atDeviceRate;
  UInt8 validAlternate = 0;
  UInt32 startChannel[2] = {1, 1};                // output, input
  VelmorUSBAudioStreamControl* stream = nullptr;  // the interface's
  auto visit = [&](UInt8 number, unsigned int alternate,
                   const VelmorUSBAudioStreamInterface3* streaming,
                   const IOAudioStreamFormat& format) -> IOReturn {
    bool passed = false;
    for (unsigned int i = 0; i < rates->getCount(); ++i) {
      const UInt32 rate = numberAt(rates, i);
      if (!control->isAvailableSampleRate(owner, rate)) continue;
      if (!stream) {
        stream = openStream(owner, streaming, startChannel);
        if (!stream) return kIOReturnNoMemory;
        stream->setInterfaceNumber(number);
      }
      const IOAudioSampleRate pair{rate, 0};
      if (perAlternate) {
        // One non-zero answer serves every later setting and stream.
        if (validAlternate == 0) {
          UInt8 answer = 0;
          if (stream->getValidAlternateSetting(&answer) == kIOReturnSuccess) {
            validAlternate = answer;
          }
        }
        if (!choice.chosen) choice = {pair, format, true};
        if (validAlternate == alternate && rate == deviceRate) choice = {pair, format, true};
      } else {
        stream->addAvailableFormat(&format, &pair, &pair);
        if (!choice.chosen) choice = {pair, format, true};
        if (rate == deviceRate && !atDeviceRate.chosen) atDeviceRate = {pair, format, true};
      }
      passed = true;
    }
    if (!passed) return kIOReturnSuccess;
    if (perAlternate) {
      stream->setSavedFormat(&choice.format);
      stream->setAlternateSetting(static_cast<UInt8>(choice.format.fDriverTag >> 8));
    }
    return closeAlternateSetting(stream, streaming, &format, startChannel);
  };
  if (rates && bits) {
    const IOReturn result = walkAlternateSettings(
        configuration, [&](const auto* streaming) { return qualifies(streaming, true); }, visit,
        [&] { return finishInterfaceStream(&stream); });
    if (result != kIOReturnSuccess) return result;
  }
  if (atDeviceRate.chosen) choice.rate = atDeviceRate.rate;
  return finishStreamCreation(choice);
}

bool VelmorUSBAudioEngine3::isAvailableSampleRate(UInt32 rate) {
  VelmorUSBAudioDevice3* owner = device();
  VelmorUSBAudioConfiguration3* configuration = owner ? owner->getConfiguration() : nullptr;
  if (!configuration || !owner->getSampleRateArray() || !owner->getBitResolutionArray()) {
    return false;
  }
  if (!listsRate(rate)) return false;
  for (UInt8 number = 0; number < configuration->getNumInterfaces(); ++number) {
    OSArray* alternates = configuration->getInterface(number);
    for (unsigned int i = 0; alternates && i < alternates->getCount(); ++i) {
      auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3, alternates->getObject(i));
      if (qualifies(streaming, false) && streaming->isAvailableSampleRate(rate)) return true;
    }
  }
  return false;
}

IOReturn VelmorUSBAudioEngine3::limitAvailableFormats(UInt32 rate) {
  VelmorUSBAudioDevice3* owner = device();
  VelmorUSBAudioConfiguration3* configuration = owner ? owner->getConfiguration() : nullptr;
  OSArray* rates = owner ? owner->getSampleRateArray() : nullptr;
  if (!configuration || !rates || !owner->getBitResolutionArray()) return kIOReturnError;
  for (OSArray* list : {m_inputStreams, m_outputStreams}) {
    for (unsigned int i = 0; list && i < list->getCount(); ++i) {
      auto* stream = OSDynamicCast(VelmorUSBAudioStreamControl, list->getObject(i));
      if (stream) stream->clearAvailableFormats();
    }
  }
  const bool onlyThisRate = owner->getRecoveryFlags() & kRecoveryDeviceRateOnly;
  unsigned int next[2] = {0, 0};                  // output, input
  VelmorUSBAudioStreamControl* stream = nullptr;  // the interface's
  auto visit = [&](UInt8, unsigned int, const VelmorUSBAudioStreamInterface3* streaming,
                   const IOAudioStreamFormat& format) -> IOReturn {
    if (!stream) {
      const bool isInput = streaming->isInput();
      OSArray* list = isInput ? m_inputStreams : m_outputStreams;
      stream = list ? OSDynamicCast(VelmorUSBAudioStreamControl, list->getObject(next[isInput]))
                    : nullptr;
      if (!stream) return kIOReturnInternalError;
      ++next[isInput];
    }
    for (unsigned int i = 0; i < rates->getCount(); ++i) {
      const UInt32 listed = numberAt(rates, i);
      if (!streaming->isAvailableSampleRate(listed)) continue;
      if (onlyThisRate && listed != rate) continue;
      const IOAudioSampleRate pair{listed, 0};
      stream->addAvailableFormat(&format, &pair, &pair);
    }
    return kIOReturnSuccess;
  };
  return walkAlternateSettings(
      configuration, [&](const auto* streaming) { return qualifies(streaming, false); }, visit,
      [&] {
        stream = nullptr;
        return kIOReturnSuccess;
      });
}
