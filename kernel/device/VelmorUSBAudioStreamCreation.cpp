/*
 * Walks the configuration's interfaces and their alternate settings, opens one stream for an
 * interface with a passing setting and rate, and picks the format and rate the engine starts with.
 * Both create methods give walkAlternateSettings a visitor: openStream runs at the first passing
 * rate, closeAlternateSetting after a passing setting, and finishInterfaceStream hands the stream
 * to the engine before the next interface begins. finishStreamCreation then applies the gathered
 * choice. The local stream pointer and startChannel carry state between these steps, so their
 * order matters. limitAvailableFormats later refills existing streams by the same qualifying rule.
 */
#include "VelmorUSBAudioStreamCreation.h"

#include <libkern/c++/OSNumber.h>

#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudio0200StreamInterface3.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStreamControl.h"
#include "VelmorUSBAudioStreamInterface3.h"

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

// An element that is missing or not a number reads as 0.
UInt32 numberAt(OSArray* array, unsigned int index) {
  OSNumber* number = OSDynamicCast(OSNumber, array->getObject(index));
  return number ? number->unsigned32BitValue() : 0;
}

// Packs the setting above the interface number: setting 2 of interface 3 gives 0x203.
// createAudioStreamsADCV2 shifts right by 8 to get the setting back, so the two must change
// together.
UInt32 driverTag(UInt32 alternateSetting, UInt32 interfaceNumber) {
  return (alternateSetting << 8) | interfaceNumber;
}

// Every alternate setting of the interface that qualifies, with its format:
// visit(number, alternate, streaming, format) for each. The first error
// ends it.
template <typename Qualifies, typename Visit>
IOReturn walkInterface(VelmorUSBAudioConfiguration3* configuration, UInt8 number,
                       Qualifies qualifies, Visit visit) {
  OSArray* alternates = configuration->getInterface(number);
  for (unsigned int alternate = 0; alternates && alternate < alternates->getCount(); ++alternate) {
    auto* streaming =
        OSDynamicCast(VelmorUSBAudioStreamInterface3, alternates->getObject(alternate));
    // A failed cast arrives here as null, so the predicate has to accept null; it must also come
    // before the format is made from the setting.
    if (!qualifies(streaming)) continue;
    IOAudioStreamFormat format{};
    streaming->makeAudioStreamFormat(&format, streaming->getChannels(),
                                     driverTag(alternate, number));
    const IOReturn result = visit(number, alternate, streaming, format);
    if (result != kIOReturnSuccess) return result;
  }
  return kIOReturnSuccess;
}

// walkInterface for every interface in order, then endInterface() after
// each one's last alternate setting.
template <typename Qualifies, typename Visit, typename EndInterface>
IOReturn walkAlternateSettings(VelmorUSBAudioConfiguration3* configuration, Qualifies qualifies,
                               Visit visit, EndInterface endInterface) {
  for (UInt8 number = 0; number < configuration->getNumInterfaces(); ++number) {
    IOReturn result = walkInterface(configuration, number, qualifies, visit);
    // Skipped after a failed visit, so a stream that closeAlternateSetting has released is not
    // then added to the engine.
    if (result == kIOReturnSuccess) result = endInterface();
    if (result != kIOReturnSuccess) return result;
  }
  return kIOReturnSuccess;
}

}  // namespace

bool VelmorUSBAudioStreamCreation::qualifies(const VelmorUSBAudioStreamInterface3* streaming,
                                             bool audioClass2) const {
  if (!streaming) return false;
  // The Audio Class 2.0 walk accepts only settings of the 2.0 descriptor class; the other callers
  // pass false and accept either.
  if (audioClass2 && !OSDynamicCast(VelmorUSBAudio0200StreamInterface3,
                                    const_cast<VelmorUSBAudioStreamInterface3*>(streaming))) {
    return false;
  }
  // Mono alternate settings never become formats, nor do containers wider
  // than four bytes: the format's bit width is one byte.
  const UInt8 bytes = streaming->getBytesPerSample();
  return streaming->getChannels() >= 2 && streaming->getFormatType() == 1 && bytes >= 1 &&
         bytes <= kMaxBytesPerSample &&
         arrayHolds(device_->getBitResolutionArray(), streaming->getBitResolution());
}

VelmorUSBAudioStreamControl* VelmorUSBAudioStreamCreation::openStream(
    const VelmorUSBAudioStreamInterface3* streaming, const UInt32* startChannel) {
  const bool isInput = streaming->isInput();
  if (isInput) {
    // Set each time an input stream is opened, from the setting that opened it; later settings of
    // the same interface do not change it.
    engine_->setInputAsynchronous(streaming->getSynchronizationType() ==
                                  kSynchronizationAsynchronous);
  }
  VelmorUSBAudioStreamControl* stream =
      engine_->createStream(streaming->getInterfaceDescriptor(), isInput, startChannel[isInput]);
  if (stream && !isInput) stream->setAdjustStartSamples(device_->getAdjustStartSamples());
  return stream;
}

IOReturn VelmorUSBAudioStreamCreation::closeAlternateSetting(
    VelmorUSBAudioStreamControl* stream, const VelmorUSBAudioStreamInterface3* streaming,
    const IOAudioStreamFormat& format, UInt32* startChannel) {
  // Counts for each passing setting, not once per stream. An output interface with two passing
  // stereo settings moves the output start from 1 to 3 to 5, and the next output stream opens at
  // 5.
  startChannel[streaming->isInput()] += streaming->getChannels();
  // Repeated for each passing setting, so the last one is the stream's current format when the
  // interface ends.
  const IOReturn result = engine_->setCurrentFormat(stream, format);
  // A stream not yet added is held by this walk alone.
  if (result != kIOReturnSuccess) engine_->releaseStream(stream);
  return result;
}

IOReturn VelmorUSBAudioStreamCreation::finishInterfaceStream(VelmorUSBAudioStreamControl** stream) {
  // Taken aside and cleared first, so the next interface opens a stream of its own.
  VelmorUSBAudioStreamControl* made = *stream;
  *stream = nullptr;
  return made ? engine_->addStream(made) : kIOReturnSuccess;
}

IOReturn VelmorUSBAudioStreamCreation::finishStreamCreation(const Choice& choice) {
  VelmorUSBAudioStreamControl* output = engine_->getStream(false, 0);
  // The engine needs at least one stream in each direction; this also catches a walk that opened
  // none.
  if (!engine_->getStream(true, 0) || !output) return kIOReturnNoDevice;
  const UInt32 flags = device_->getRecoveryFlags();
  IOReturn result = kIOReturnSuccess;
  // With formats per alternate setting the change carries the chosen format; otherwise the format
  // is null and only the rate is passed.
  if (flags & kRecoveryFormatPerAlternateSetting) {
    result = engine_->performFormatChange(output, &choice.format, &choice.rate);
  } else {
    result = engine_->performFormatChange(output, nullptr, &choice.rate);
    if (result == kIOReturnSuccess && (flags & kRecoveryChannelNames)) {
      engine_->updateChannelNames();
    }
  }
  if (result != kIOReturnSuccess) return result;
  // Recorded only once the change has succeeded, so a failure leaves the engine's rate as it was.
  engine_->setSampleRate(&choice.rate);
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioStreamCreation::createAudioStreams() {
  VelmorUSBAudioConfiguration3* configuration = device_->getConfiguration();
  OSArray* rates = device_->getSampleRateArray();
  OSArray* bits = device_->getBitResolutionArray();
  const UInt32 flags = device_->getRecoveryFlags();
  const bool perAlternate = flags & kRecoveryFormatPerAlternateSetting;
  UInt32 deviceRate = 0;
  // The device is asked only when a flag needs its rate, and before any stream exists, so a
  // failure here has nothing to undo.
  if (flags & (kRecoveryDeviceRateOnly | kRecoveryDeviceRate)) {
    const IOReturn result = device_->getDeviceCurrentSampleRate(&deviceRate, true);
    if (result != kIOReturnSuccess) return result;
  }
  Choice choice;
  // With formats per alternate setting each stream has a default format of
  // its own interface; the first output stream's starts the engine.
  Choice streamDefault;
  Choice outputDefault;
  UInt32 startChannel[2] = {1, 1};                // output, input
  VelmorUSBAudioStreamControl* stream = nullptr;  // the interface's
  auto visit = [&](UInt8, unsigned int alternate, const VelmorUSBAudioStreamInterface3* streaming,
                   const IOAudioStreamFormat& format) -> IOReturn {
    bool passed = false;
    for (unsigned int i = 0; i < rates->getCount(); ++i) {
      const UInt32 rate = numberAt(rates, i);
      if (!streaming->isAvailableSampleRate(rate)) continue;
      if ((flags & kRecoveryDeviceRateOnly) && rate != deviceRate) continue;
      // Opened only once a rate has passed, so an interface without one makes no stream. The
      // default is reset here and not at the interface's end, where it is still read.
      if (!stream) {
        stream = openStream(streaming, startChannel);
        if (!stream) return kIOReturnNoMemory;
        streamDefault = Choice{};
      }
      const IOAudioSampleRate pair{rate, 0};
      const bool atDeviceRate = (flags & kRecoveryDeviceRate) && rate == deviceRate;
      if (perAlternate) {
        // No stream has a default before the engine has its choice.
        const bool selectable = !streamDefault.chosen && stream->isValidAlternateSetting(alternate);
        // At the device's rate a later pair replaces an earlier one, so the last such setting
        // wins. Without that match, the first rate of a setting the stream accepts is kept.
        if (selectable || atDeviceRate) streamDefault = {pair, format, true};
        if ((selectable && !choice.chosen) || atDeviceRate) choice = {pair, format, true};
      } else {
        engine_->addAvailableFormat(stream, format, pair);
        // With 44100 and 48000 listed and the device at 48000, the first pass chooses 44100 and
        // the second replaces it, provided the device-rate flag is set. Without the flag 44100
        // stays.
        if (!choice.chosen || atDeviceRate) choice = {pair, format, true};
      }
      passed = true;
    }
    // A setting without a passing rate neither moves the start channel nor touches the stream's
    // format.
    if (!passed) return kIOReturnSuccess;
    if (perAlternate && streamDefault.chosen) engine_->setSavedFormat(stream, streamDefault.format);
    return closeAlternateSetting(stream, streaming, format, startChannel);
  };
  if (configuration && rates && bits) {
    const IOReturn result = walkAlternateSettings(
        configuration, [&](const auto* streaming) { return qualifies(streaming, false); }, visit,
        [&] {
          // Must run before finishInterfaceStream, which clears the pointer. An output stream that
          // got no default leaves the place open for the next one.
          if (stream && stream->getDirection() == 0 && !outputDefault.chosen) {
            outputDefault = streamDefault;
          }
          return finishInterfaceStream(&stream);
        });
    if (result != kIOReturnSuccess) return result;
  }
  // finishStreamCreation changes the format of the output stream, but the choice may come from an
  // input interface walked earlier. Only the format is replaced; the rate stays. Without formats
  // per alternate setting no default is gathered and this does nothing.
  if (outputDefault.chosen) choice.format = outputDefault.format;
  return finishStreamCreation(choice);
}

IOReturn VelmorUSBAudioStreamCreation::createAudioStreamsADCV2() {
  VelmorUSBAudioConfiguration3* configuration = device_->getConfiguration();
  auto* control = OSDynamicCast(VelmorUSBAudio0200ControlInterface3,
                                configuration ? configuration->getControlInterface() : nullptr);
  // A missing configuration also ends here, since the cast of null gives null.
  if (!control) return kIOReturnNoDevice;
  VelmorUSBAudioClockRequests* clock = device_->clockRequests();
  OSArray* rates = device_->getSampleRateArray();
  OSArray* bits = device_->getBitResolutionArray();
  UInt32 deviceRate = 0;
  if (rates && bits) {
    const IOReturn result = control->getCurrentSampleRate(clock, &deviceRate);
    if (result != kIOReturnSuccess) return result;
  }
  const bool perAlternate = device_->getRecoveryFlags() & kRecoveryFormatPerAlternateSetting;
  Choice choice;
  Choice atDeviceRate;
  // With formats per alternate setting each stream has a default format of
  // its own interface; the first output stream's starts the engine.
  Choice streamDefault;
  Choice outputDefault;
  UInt8 validAlternate = 0;
  UInt32 startChannel[2] = {1, 1};                // output, input
  VelmorUSBAudioStreamControl* stream = nullptr;  // the interface's
  auto visit = [&](UInt8 number, unsigned int alternate,
                   const VelmorUSBAudioStreamInterface3* streaming,
                   const IOAudioStreamFormat& format) -> IOReturn {
    bool passed = false;
    for (unsigned int i = 0; i < rates->getCount(); ++i) {
      const UInt32 rate = numberAt(rates, i);
      // The control interface answers for the rate through the clock, so the setting being visited
      // plays no part in this test.
      if (!control->isAvailableSampleRate(clock, rate)) continue;
      if (!stream) {
        stream = openStream(streaming, startChannel);
        if (!stream) return kIOReturnNoMemory;
        stream->setInterfaceNumber(number);
        streamDefault = Choice{};
      }
      const IOAudioSampleRate pair{rate, 0};
      if (perAlternate) {
        // One non-zero answer serves every later setting and stream.
        if (validAlternate == 0) {
          UInt8 answer = 0;
          // A failed or zero answer leaves validAlternate at 0, and the question is put again at
          // the next passing rate.
          if (stream->getValidAlternateSetting(&answer) == kIOReturnSuccess) {
            validAlternate = answer;
          }
        }
        // The first passing pair is a fallback until the valid one turns up. With valid setting 2
        // and the device at 48000, setting 1 at 44100 is taken first, then setting 2 at 48000
        // replaces it.
        const bool valid = validAlternate == alternate && rate == deviceRate;
        if (!choice.chosen || valid) choice = {pair, format, true};
        if (!streamDefault.chosen || valid) streamDefault = {pair, format, true};
      } else {
        engine_->addAvailableFormat(stream, format, pair);
        if (!choice.chosen) choice = {pair, format, true};
        // Kept apart from the choice, and only the first match counts, unlike createAudioStreams
        // where the last one does.
        if (rate == deviceRate && !atDeviceRate.chosen) atDeviceRate = {pair, format, true};
      }
      passed = true;
    }
    if (!passed) return kIOReturnSuccess;
    if (perAlternate) {
      // Repeated after each passing setting, so a fallback saved early is overwritten once the
      // valid setting has been visited. The setting number comes from the tag's upper part: 0x203
      // gives 2.
      engine_->setSavedFormat(stream, streamDefault.format);
      stream->setAlternateSetting(static_cast<UInt8>(streamDefault.format.fDriverTag >> 8));
    }
    return closeAlternateSetting(stream, streaming, format, startChannel);
  };
  if (rates && bits) {
    const IOReturn result = walkAlternateSettings(
        configuration, [&](const auto* streaming) { return qualifies(streaming, true); }, visit,
        [&] {
          if (stream && stream->getDirection() == 0 && !outputDefault.chosen) {
            outputDefault = streamDefault;
          }
          return finishInterfaceStream(&stream);
        });
    if (result != kIOReturnSuccess) return result;
  }
  // Only the rate is taken over; the format is still that of the first passing pair. With formats
  // per alternate setting this was never chosen, and the rate stands as the visitor left it.
  if (atDeviceRate.chosen) choice.rate = atDeviceRate.rate;
  if (outputDefault.chosen) choice.format = outputDefault.format;
  return finishStreamCreation(choice);
}

bool VelmorUSBAudioStreamCreation::isAvailableSampleRate(UInt32 rate) const {
  VelmorUSBAudioConfiguration3* configuration = device_->getConfiguration();
  if (!configuration || !device_->getSampleRateArray() || !device_->getBitResolutionArray()) {
    return false;
  }
  // A rate outside the personality's list is refused even if a setting supports it.
  if (!arrayHolds(device_->getSampleRateArray(), rate)) return false;
  for (UInt8 number = 0; number < configuration->getNumInterfaces(); ++number) {
    OSArray* alternates = configuration->getInterface(number);
    for (unsigned int i = 0; alternates && i < alternates->getCount(); ++i) {
      auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3, alternates->getObject(i));
      if (qualifies(streaming, false) && streaming->isAvailableSampleRate(rate)) return true;
    }
  }
  return false;
}

IOReturn VelmorUSBAudioStreamCreation::limitAvailableFormats(UInt32 rate) {
  VelmorUSBAudioConfiguration3* configuration = device_->getConfiguration();
  OSArray* rates = device_->getSampleRateArray();
  if (!configuration || !rates || !device_->getBitResolutionArray()) return kIOReturnError;
  const bool onlyThisRate = device_->getRecoveryFlags() & kRecoveryDeviceRateOnly;
  // Each stream is refilled from its own interface: an interface that made
  // no stream (no rate passed at creation) hands its formats to no other.
  for (bool isInput : {true, false}) {
    // Stream indexes run from 0 without gaps as far as this loop is concerned: the first null ends
    // the direction.
    for (UInt32 i = 0; VelmorUSBAudioStreamControl* stream = engine_->getStream(isInput, i); ++i) {
      // Emptied first, so the refill does not add to the formats already offered.
      engine_->clearAvailableFormats(stream);
      auto visit = [&](UInt8, unsigned int, const VelmorUSBAudioStreamInterface3* streaming,
                       const IOAudioStreamFormat& format) -> IOReturn {
        for (unsigned int r = 0; r < rates->getCount(); ++r) {
          const UInt32 listed = numberAt(rates, r);
          if (!streaming->isAvailableSampleRate(listed)) continue;
          // With 44100 and 48000 listed and rate 44100, the flag leaves only 44100; without it
          // each listed rate the setting supports is offered, whatever rate is.
          if (onlyThisRate && listed != rate) continue;
          engine_->addAvailableFormat(stream, format, IOAudioSampleRate{listed, 0});
        }
        return kIOReturnSuccess;
      };
      // The result can be ignored, because this visitor returns success each time. A stream whose
      // interface has no qualifying setting is left with no formats.
      walkInterface(
          configuration, stream->getInterfaceNumber(),
          [&](const auto* streaming) { return qualifies(streaming, false); }, visit);
    }
  }
  return kIOReturnSuccess;
}
