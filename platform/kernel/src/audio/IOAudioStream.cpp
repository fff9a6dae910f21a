/*
 * Holds the formats a stream offers, the format in force and its buffers. setFormat ties them
 * together: it matches a request against the offered list, lets the engine carry out the change if
 * asked to, and only then stores the format and publishes it as a dictionary. A format must
 * therefore be added before it can be set. The format list and the mix buffer belong to the stream
 * and are freed with it, while the sample buffer is only pointed to.
 */
#include <IOKit/IOLib.h>
#include <IOKit/audio/IOAudioEngine.h>
#include <IOKit/audio/IOAudioStream.h>
#include <libkern/c++/OSNumber.h>

OSDefineMetaClassAndStructors(IOAudioStream, IOService)

namespace {

void setNumber(OSDictionary* dictionary, const char* key, UInt32 value, unsigned int bits) {
  OSNumber* number = OSNumber::withNumber(value, bits);
  // withNumber refuses a width of 0 or above 64 bits, and the key is then left out.
  if (!number) return;
  dictionary->setObject(key, number);
  // The dictionary has retained the number, so the creator's reference is dropped.
  number->release();
}

// The whole rate a format dictionary carries, 0 when none.
UInt32 dictionaryRate(OSDictionary* dictionary) {
  if (!dictionary) return 0;
  auto* rate = OSDynamicCast(OSDictionary, dictionary->getObject("IOAudioSampleRate"));
  auto* whole =
      rate ? OSDynamicCast(OSNumber, rate->getObject("IOAudioSampleRateWholeNumber")) : nullptr;
  return whole ? whole->unsigned32BitValue() : 0;
}

bool sameLayout(const IOAudioStreamFormat& a, const IOAudioStreamFormat& b) {
  // The driver tag is left out of the comparison on purpose of lookup: matchesAvailableFormat
  // copies it from the offered format once the rest agrees.
  return a.fNumChannels == b.fNumChannels && a.fSampleFormat == b.fSampleFormat &&
         a.fNumericRepresentation == b.fNumericRepresentation && a.fBitDepth == b.fBitDepth &&
         a.fBitWidth == b.fBitWidth && a.fAlignment == b.fAlignment &&
         a.fByteOrder == b.fByteOrder && a.fIsMixable == b.fIsMixable;
}

}  // namespace

bool IOAudioStream::initWithAudioEngine(IOAudioEngine* engine, IOAudioStreamDirection direction,
                                        UInt32 startChannelID, const char* streamDescription,
                                        OSDictionary* properties) {
  if (!engine || !IOService::init(properties)) return false;
  audioEngine = engine;
  direction_ = direction;
  startingChannelID_ = startChannelID;
  setProperty("IOAudioStreamDirection", direction, 32);
  setProperty("IOAudioStreamStartingChannelID", startChannelID, 32);
  if (streamDescription) setProperty("IOAudioStreamDescription", streamDescription);
  return true;
}

void IOAudioStream::free() {
  // IOFree needs the size that was allocated, so both counts must match their arrays exactly at
  // all times.
  IOFree(formats_, sizeof(AvailableFormat) * formatCount_);
  IOFree(mixBuffer_, sizeof(float) * mixBufferSamples_);
  IOService::free();
}

void IOAudioStream::addAvailableFormat(const IOAudioStreamFormat* format,
                                       const IOAudioSampleRate* minRate,
                                       const IOAudioSampleRate* maxRate) {
  if (!format || !minRate || !maxRate) return;
  // The new array is allocated before the old one is touched, so a failed allocation leaves the
  // list as it was. Pointers from getAvailableFormat become stale once the list has grown or been
  // cleared.
  auto* grown =
      static_cast<AvailableFormat*>(IOMalloc(sizeof(AvailableFormat) * (formatCount_ + 1)));
  if (!grown) return;
  for (UInt32 i = 0; i < formatCount_; ++i) grown[i] = formats_[i];
  grown[formatCount_] = AvailableFormat{*format, *minRate, *maxRate};
  // Frees with the old count, so the increment has to come last: going from two formats to three,
  // this gives back room for two.
  IOFree(formats_, sizeof(AvailableFormat) * formatCount_);
  formats_ = grown;
  ++formatCount_;
}

void IOAudioStream::clearAvailableFormats() {
  IOFree(formats_, sizeof(AvailableFormat) * formatCount_);
  // Both fields are reset because the next addAvailableFormat, or free(), passes them to IOFree
  // again.
  formats_ = nullptr;
  formatCount_ = 0;
}

const IOAudioStream::AvailableFormat* IOAudioStream::getAvailableFormat(UInt32 index) const {
  return index < formatCount_ ? &formats_[index] : nullptr;
}

// The first offered format that fits wins, and only then is the caller's format written to. A null
// rate skips the range check.
bool IOAudioStream::matchesAvailableFormat(IOAudioStreamFormat* format,
                                           const IOAudioSampleRate* rate) const {
  for (UInt32 i = 0; i < formatCount_; ++i) {
    const AvailableFormat& offered = formats_[i];
    if (!sameLayout(offered.format, *format)) continue;
    // Both ends are included and only whole rates count: a range of 44100 to 48000 takes 48000 and
    // refuses 48001.
    if (rate && (rate->whole < offered.minimum.whole || rate->whole > offered.maximum.whole)) {
      continue;
    }
    format->fDriverTag = offered.format.fDriverTag;
    return true;
  }
  return false;
}

IOReturn IOAudioStream::setFormat(const IOAudioStreamFormat* format,
                                  const IOAudioStreamFormatExtension* formatExtension,
                                  OSDictionary* formatDict, bool callDriver) {
  if (!format) return kIOReturnBadArgument;
  // Works on a copy, since the match below writes the driver tag and the caller's format is const.
  IOAudioStreamFormat taken = *format;
  // A whole rate of 0 stands for no rate, which is passed on as null to both the match and the
  // engine.
  const IOAudioSampleRate rate{dictionaryRate(formatDict), 0};
  if (!matchesAvailableFormat(&taken, rate.whole ? &rate : nullptr)) return kIOReturnBadArgument;
  if (callDriver && audioEngine) {
    const IOReturn result =
        audioEngine->performFormatChange(this, &taken, rate.whole ? &rate : nullptr);
    // A refusal by the engine returns before any member changes, so the old format stays in force
    // and published.
    if (result != kIOReturnSuccess) return result;
  }
  format_ = taken;
  // Without a new extension the earlier one stays and is published again with the new format.
  if (formatExtension) formatExtension_ = *formatExtension;
  if (OSDictionary* dictionary = createDictionaryFromFormat(&format_, &formatExtension_)) {
    setProperty("IOAudioStreamFormat", dictionary);
    dictionary->release();
  }
  return kIOReturnSuccess;
}

IOReturn IOAudioStream::setFormat(const IOAudioStreamFormat* format, bool callDriver) {
  return setFormat(format, nullptr, nullptr, callDriver);
}

// Fills the caller's dictionary if one is given and returns it without a further reference.
// Otherwise it returns a new dictionary that the caller must release, as setFormat does.
OSDictionary* IOAudioStream::createDictionaryFromFormat(
    const IOAudioStreamFormat* format, const IOAudioStreamFormatExtension* extension,
    OSDictionary* dictionary) {
  if (!format) return nullptr;
  OSDictionary* target = dictionary ? dictionary : OSDictionary::withCapacity(12);
  if (!target) return nullptr;
  setNumber(target, "IOAudioStreamNumChannels", format->fNumChannels, 32);
  setNumber(target, "IOAudioStreamSampleFormat", format->fSampleFormat, 32);
  setNumber(target, "IOAudioStreamNumericRepresentation", format->fNumericRepresentation, 32);
  setNumber(target, "IOAudioStreamBitDepth", format->fBitDepth, 8);
  setNumber(target, "IOAudioStreamBitWidth", format->fBitWidth, 8);
  setNumber(target, "IOAudioStreamAlignment", format->fAlignment, 8);
  setNumber(target, "IOAudioStreamByteOrder", format->fByteOrder, 8);
  setNumber(target, "IOAudioStreamIsMixable", format->fIsMixable, 8);
  setNumber(target, "IOAudioStreamDriverTag", format->fDriverTag, 32);
  if (extension) {
    setNumber(target, "IOAudioStreamFormatFlags", extension->fFlags, 32);
    setNumber(target, "IOAudioStreamFramesPerPacket", extension->fFramesPerPacket, 32);
    setNumber(target, "IOAudioStreamBytesPerPacket", extension->fBytesPerPacket, 32);
  }
  return target;
}

void IOAudioStream::setSampleBuffer(void* buffer, UInt32 size) {
  sampleBuffer_ = buffer;
  // A null buffer always goes with size 0, whatever the caller passed.
  sampleBufferSize_ = buffer ? size : 0;
}

// Takes ownership: the buffer must come from IOMalloc with exactly samples floats, because that
// size is used to free it later. The old buffer is freed first, with its own count, so the new one
// must be a different block.
void IOAudioStream::setMixBuffer(float* buffer, UInt32 samples) {
  IOFree(mixBuffer_, sizeof(float) * mixBufferSamples_);
  mixBuffer_ = buffer;
  mixBufferSamples_ = buffer ? samples : 0;
}
