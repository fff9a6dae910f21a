// Format and sample-rate changes across the engine's streams.
#include <IOKit/IOLib.h>

#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioStreamSizing.h"

namespace {

// Null for an index past the end or an entry that is not a stream control. The list itself must
// not be null.
VelmorUSBAudioStreamControl* streamAt(OSArray* list, unsigned int index) {
  return OSDynamicCast(VelmorUSBAudioStreamControl, list->getObject(index));
}

}  // namespace

// Finds an alternate setting of the stream's current interface that supports the rate and fills in
// its format. With sendRequests the device is also told the rate. The caller must have checked the
// device and its configuration. False means no match, and the format must then not be used.
bool VelmorUSBAudioEngine3::pickFormat(VelmorUSBAudioStreamControl* stream, UInt32 rate,
                                       bool sendRequests, IOAudioStreamFormat* format) {
  VelmorUSBAudioDevice3* owner = device();
  VelmorUSBAudioConfiguration3* configuration = owner->getConfiguration();
  const IOAudioStreamFormat* current = stream->getFormat();
  if (!current) return false;
  // The driver tag holds the interface number in its low byte and the alternate setting above it:
  // interface 1 with alternate setting 2 gives 0x0201, and the mask gets the 1 back.
  const UInt8 number = static_cast<UInt8>(current->fDriverTag & 0xFF);
  if (owner->isTargetUSBAudio0200()) {
    auto* control =
        OSDynamicCast(VelmorUSBAudio0200ControlInterface3, configuration->getControlInterface());
    if (!control || !control->isAvailableSampleRate(owner, rate)) return false;
    // On this path the rate is set once through the control interface, not per endpoint as below.
    if (sendRequests && control->setCurrentSampleRate(owner, rate) != kIOReturnSuccess) {
      return false;
    }
    UInt8 alternate = 0;
    if (stream->getValidAlternateSetting(&alternate) != kIOReturnSuccess) return false;
    auto* streaming = OSDynamicCast(VelmorUSBAudioStreamInterface3,
                                    configuration->getInterface(number, alternate));
    if (!streaming) return false;
    streaming->makeAudioStreamFormat(format, streaming->getChannels(),
                                     (UInt32{alternate} << 8) | number);
    return true;
  }
  OSArray* alternates = configuration->getInterface(number);
  bool sent = false;
  UInt8 lastEndpoint = 0;
  for (unsigned int alternate = 0; alternates && alternate < alternates->getCount(); ++alternate) {
    auto* streaming =
        OSDynamicCast(VelmorUSBAudioStreamInterface3, alternates->getObject(alternate));
    if (!streaming || !streaming->isAvailableSampleRate(rate)) continue;
    if (sendRequests) {
      UInt8 endpoint = 0;
      // Neighbouring alternate settings often share an endpoint, so the request is skipped when
      // the address equals the last one used. The sent flag is needed because lastEndpoint starts
      // at 0, which is no proof of an earlier request.
      if (streaming->findEndpointAddress(&endpoint) && (!sent || endpoint != lastEndpoint)) {
        sent = true;
        lastEndpoint = endpoint;
        if (owner->setDeviceSampleRate(rate, endpoint, true) != kIOReturnSuccess) continue;
      }
    }
    // Checked after the rate request, so the device may already have been sent the rate for a
    // setting that is passed over here.
    if (!stream->isValidAlternateSetting(static_cast<UInt8>(alternate))) continue;
    streaming->makeAudioStreamFormat(format, streaming->getChannels(), (alternate << 8) | number);
    return true;
  }
  return false;
}

// Moves all streams to a new rate, inputs first, and stops at the first failure. The given stream
// gets the requested format; the others get a picked one, or null for a change of rate alone. It
// needs a device and a non-null rate, both ensured by performFormatChange().
IOReturn VelmorUSBAudioEngine3::changeStreamsFormat(VelmorUSBAudioStreamControl* stream,
                                                    const IOAudioStreamFormat* format,
                                                    const IOAudioSampleRate* rate,
                                                    UInt32 ringFrames) {
  const bool pick = format && (device()->getRecoveryFlags() & kRecoveryFormatPerAlternateSetting);
  const unsigned int count = (inputStreams_ ? inputStreams_->getCount() : 0) +
                             (outputStreams_ ? outputStreams_->getCount() : 0);
  const vm_size_t bytes = count * sizeof(StreamSetting);
  auto* settings = count ? static_cast<StreamSetting*>(IOMallocZero(bytes)) : nullptr;
  // Returns before any stream has been touched, so there is nothing to restore.
  if (count && !settings) return kIOReturnNoMemory;
  unsigned int at = 0;
  for (OSArray* list : {inputStreams_, outputStreams_}) {
    // The slot index advances for skipped entries too, which keeps it in step with
    // restoreStreams(). With one input and two outputs, the input uses slot 0 and the outputs
    // slots 1 and 2.
    for (unsigned int i = 0; list && i < list->getCount(); ++i, ++at) {
      VelmorUSBAudioStreamControl* each = streamAt(list, i);
      if (!each) continue;
      if (const IOAudioStreamFormat* current = each->getFormat()) settings[at].format = *current;
      settings[at].rate = each->getCurrentRate();
    }
  }
  IOReturn result = kIOReturnSuccess;
  for (OSArray* list : {inputStreams_, outputStreams_}) {
    for (unsigned int i = 0; list && i < list->getCount() && result == kIOReturnSuccess; ++i) {
      VelmorUSBAudioStreamControl* each = streamAt(list, i);
      if (!each) {
        result = kIOReturnError;
      } else if (each == stream) {
        result = each->performFormatChange(format, rate, ringFrames);
      } else {
        IOAudioStreamFormat picked{};
        const bool found = pick && pickFormat(each, rate->whole, true, &picked);
        result = each->performFormatChange(found ? &picked : nullptr, rate, ringFrames);
      }
    }
  }
  // A device that refuses one stream's rate must not be left running its
  // other streams at it: their rings would no longer match the engine's.
  if (result != kIOReturnSuccess) restoreStreams(settings, count);
  if (settings) IOFree(settings, bytes);
  return result;
}

// Must walk the lists in the same order as the snapshot in changeStreamsFormat(). It relies on
// ringFrames_ still holding the old size, which is true because performFormatChange() stores the
// new one only after success.
void VelmorUSBAudioEngine3::restoreStreams(const StreamSetting* settings, unsigned int count) {
  unsigned int at = 0;
  for (OSArray* list : {inputStreams_, outputStreams_}) {
    for (unsigned int i = 0; list && i < list->getCount() && at < count; ++i, ++at) {
      VelmorUSBAudioStreamControl* each = streamAt(list, i);
      const IOAudioStreamFormat* current = each ? each->getFormat() : nullptr;
      if (!current) continue;
      const StreamSetting& before = settings[at];
      // Streams the failed change never reached still match their settings and are left alone.
      if (each->getCurrentRate() == before.rate &&
          current->fDriverTag == before.format.fDriverTag &&
          VelmorUSBAudioStreamSizing::sameFormat(*current, before.format)) {
        continue;
      }
      // Should the device refuse the old rate as well, the stream keeps the
      // rate it took: there is nothing further to fall back to.
      const IOAudioSampleRate rate{before.rate, 0};
      each->performFormatChange(&before.format, &rate, ringFrames_);
    }
  }
}

// Applies a format, a rate or both, then publishes the new ring size. A rate change reaches every
// stream through changeStreamsFormat(). A change of format alone keeps the engine's rate and
// touches other streams only under per-alternate-setting formats.
IOReturn VelmorUSBAudioEngine3::performFormatChange(VelmorUSBAudioStreamControl* stream,
                                                    const IOAudioStreamFormat* format,
                                                    const IOAudioSampleRate* rate) {
  if (!stream) {
    for (OSArray* list : {inputStreams_, outputStreams_}) {
      for (unsigned int i = 0; list && i < list->getCount(); ++i) {
        // Stops at the first failure and returns that result.
        const IOReturn result = performFormatChange(streamAt(list, i), format, rate);
        if (result != kIOReturnSuccess) return result;
      }
    }
    return kIOReturnSuccess;
  }
  VelmorUSBAudioDevice3* owner = device();
  if (!owner) return kIOReturnNoDevice;
  if (!owner->getConfiguration()) return kIOReturnError;
  const UInt32 flags = owner->getRecoveryFlags();
  const bool perAlternate = flags & kRecoveryFormatPerAlternateSetting;
  // Copied now, to be compared with the new rate at the end.
  const UInt32 oldRate = sampleRate_.whole;
  UInt32 ringFrames = 0;
  UInt32 newRate = 0;
  if (rate) {
    newRate = rate->whole;
    ringFrames = calcNumOfSamplesInBuffer(newRate);
    const IOReturn result = changeStreamsFormat(stream, format, rate, ringFrames);
    if (result != kIOReturnSuccess) return result;
  } else if (format) {
    newRate = sampleRate_.whole;
    ringFrames = calcNumOfSamplesInBuffer(newRate);
    // Before a rate has been set newRate is 0, and there is nothing to pick a format by.
    if (perAlternate && newRate) {
      for (OSArray* list : {inputStreams_, outputStreams_}) {
        for (unsigned int i = 0; list && i < list->getCount(); ++i) {
          VelmorUSBAudioStreamControl* each = streamAt(list, i);
          IOAudioStreamFormat picked{};
          // No rate request is sent because the rate stays the same. A stream with no matching
          // format keeps its own.
          if (!each || each == stream || !pickFormat(each, newRate, false, &picked)) continue;
          const IOReturn result = each->performFormatChange(&picked, nullptr, ringFrames);
          if (result != kIOReturnSuccess) return result;
        }
      }
    }
    const IOReturn result = stream->performFormatChange(format, nullptr, ringFrames);
    if (result != kIOReturnSuccess) return result;
  }
  setProperty("IOAudioEngineNumSampleFramesPerBuffer", ringFrames, 32);
  // Stored only once the streams have accepted the change. Time stamps written by
  // takeTimeStampUSD() use this size, so it must match the streams' rings.
  ringFrames_ = ringFrames;
  if (perAlternate && newRate) {
    if (flags & kRecoveryChannelNames) updateChannelNames();
    if (flags & kRecoveryClockSources) owner->updateClockSourceNames();
  }
  // The new rate is passed explicitly because this method does not store it in sampleRate_. Going
  // from 44100 to 48000 updates the offsets for 48000; asking for 44100 again skips the update.
  if (rate && newRate && newRate != oldRate) updateSampleOffsets(newRate);
  return kIOReturnSuccess;
}

// Changes the rate by way of the first output stream: its current format is set again, with a
// dictionary that carries the new rate. Without an output stream or a format this fails, and a
// rate equal to the current one succeeds without any work.
IOReturn VelmorUSBAudioEngine3::performSampleRateChange(UInt32 rate) {
  if (rate == sampleRate_.whole) return kIOReturnSuccess;
  VelmorUSBAudioStreamControl* output =
      outputStreams_ && outputStreams_->getCount() ? streamAt(outputStreams_, 0) : nullptr;
  const IOAudioStreamFormat* format = output ? output->getFormat() : nullptr;
  if (!format) return kIOReturnError;
  // Copied because getFormat() returns a pointer and setFormat() is about to work on that same
  // stream.
  const IOAudioStreamFormat current = *format;
  OSDictionary* dictionary = output->createDictionaryFromFormat(&current, nullptr);
  if (!dictionary) return kIOReturnError;
  const IOAudioSampleRate pair{rate, 0};
  OSDictionary* rateDictionary = createDictionaryFromSampleRate(&pair, nullptr);
  if (!rateDictionary) {
    dictionary->release();
    return kIOReturnError;
  }
  dictionary->setObject("IOAudioSampleRate", rateDictionary);
  // The outer dictionary holds its own reference now, so releasing it later frees both.
  rateDictionary->release();
  const IOReturn result = output->setFormat(&current, dictionary, true);
  dictionary->release();
  if (result != kIOReturnSuccess) return result;
  // Comes after the stream has accepted the rate, so that a refused rate is not published.
  setSampleRate(&pair);
  return kIOReturnSuccess;
}
