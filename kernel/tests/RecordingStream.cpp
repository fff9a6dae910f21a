/*
 * Stands in for the driver's isochronous streams: it logs calls as labelled text events, takes
 * results from a shared script and moves no audio. create() labels and lists a stream,
 * initWithAudioEngine() gives it the engine that later calls rely on, and setFormat() checks a
 * format against the available ones before it passes it to the engine. performFormatChange() makes
 * the ring and hands it to the device, and stop() takes it back. The log and the list of live
 * streams are shared by all streams under one mutex.
 */
#include "RecordingStream.h"

#include <libkern/c++/OSNumber.h>

#include <algorithm>
#include <mutex>

#include "VelmorUSBAudioDevice3.h"

OSDefineMetaClassAndStructors(RecordingStream, IOService)

namespace {

// How many lists a stream has, and how many are queued before startIsochronousStream() first
// pauses, for input and for output.
constexpr SInt32 kInputLists = 200;
constexpr SInt32 kInputListsAhead = 64;
constexpr SInt32 kOutputLists = 20;
constexpr SInt32 kOutputListsAhead = 4;

struct Record {
  std::mutex mutex;
  std::vector<std::string> events;
  // Plain pointers without a reference: create() adds a stream and free() takes it out, so the
  // list keeps no stream alive.
  std::vector<RecordingStream*> live;
};

Record& record() {
  static Record* state = new Record;  // used until exit
  return *state;
}

// Leaves out fDriverTag, so a caller can ask for a format without knowing its tag; setFormat()
// takes the tag from the entry that matches.
bool sameFormat(const IOAudioStreamFormat& a, const IOAudioStreamFormat& b) {
  return a.fNumChannels == b.fNumChannels && a.fSampleFormat == b.fSampleFormat &&
         a.fNumericRepresentation == b.fNumericRepresentation && a.fBitDepth == b.fBitDepth &&
         a.fBitWidth == b.fBitWidth && a.fAlignment == b.fAlignment &&
         a.fByteOrder == b.fByteOrder && a.fIsMixable == b.fIsMixable;
}

}  // namespace

RecordingStream::Script& RecordingStream::script() {
  static Script* state = new Script;  // used until exit
  return *state;
}

std::vector<std::string> RecordingStream::events() {
  std::lock_guard<std::mutex> lock(record().mutex);
  return record().events;
}

void RecordingStream::clearEvents() {
  std::lock_guard<std::mutex> lock(record().mutex);
  record().events.clear();
}

size_t RecordingStream::count(const std::string& event) {
  // Works on a copy, so the mutex is free again while counting. An event must match whole, label
  // included, as in "out1:erase".
  const std::vector<std::string> all = events();
  return static_cast<size_t>(std::count(all.begin(), all.end(), event));
}

int RecordingStream::liveStreams() {
  std::lock_guard<std::mutex> lock(record().mutex);
  return static_cast<int>(record().live.size());
}

std::vector<RecordingStream*> RecordingStream::streams() {
  std::lock_guard<std::mutex> lock(record().mutex);
  return record().live;
}

VelmorUSBAudioStreamControl* RecordingStream::create(UInt32 direction, void*) {
  auto* stream = new RecordingStream;
  stream->direction_ = direction;
  // The lock covers both the count and the insertion, so two streams created at the same time
  // cannot get the same label. With one live input stream the next one becomes "in2".
  std::lock_guard<std::mutex> lock(record().mutex);
  const auto number =
      1 + std::count_if(record().live.begin(), record().live.end(),
                        [&](RecordingStream* s) { return s->direction_ == direction; });
  stream->label_ = (direction == kIODirectionIn ? "in" : "out") + std::to_string(number);
  record().live.push_back(stream);
  return stream;
}

void RecordingStream::note(const std::string& event) const {
  // The mutex is not recursive, so a caller must not hold it here.
  std::lock_guard<std::mutex> lock(record().mutex);
  record().events.push_back(label_ + ":" + event);
}

bool RecordingStream::initWithAudioEngine(VelmorUSBAudioStreamEngine* engine,
                                          const IOUSBInterfaceDescriptor* interfaceDescriptor,
                                          UInt32, UInt32 startChannel, const char* name,
                                          OSDictionary* properties) {
  // Logged before the checks, so a refused init shows too. A missing descriptor is written as -1
  // and a missing name as "-".
  note("init " + std::to_string(interfaceDescriptor ? interfaceDescriptor->bInterfaceNumber : -1) +
       " " + std::to_string(startChannel) + " " + (name ? name : "-"));
  if (script().failInit || !engine || !IOService::init(properties)) return false;
  engine_ = engine;
  startChannel_ = startChannel;
  if (interfaceDescriptor) interfaceNumber_ = interfaceDescriptor->bInterfaceNumber;
  return true;
}

OSDictionary* RecordingStream::createDictionaryFromFormat(const IOAudioStreamFormat* format,
                                                          OSDictionary* dictionary) {
  if (!format) return nullptr;
  // Without a dictionary a new one is made, which the caller must release; a given one is filled
  // in place and returned without an extra reference.
  OSDictionary* target = dictionary ? dictionary : OSDictionary::withCapacity(7);
  OSNumber* channels = OSNumber::withNumber(format->fNumChannels, 32);
  target->setObject("IOAudioStreamNumChannels", channels);
  channels->release();
  return target;
}

void RecordingStream::addAvailableFormat(const IOAudioStreamFormat* format,
                                         const IOAudioSampleRate* minimumRate,
                                         const IOAudioSampleRate* maximumRate) {
  if (!format || !minimumRate || !maximumRate) return;
  // Only the minimum rate is kept: a range from 44100 to 48000 would match 44100 alone.
  formats_.push_back({*format, minimumRate->whole});
}

void RecordingStream::clearAvailableFormats() {
  note("clearFormats");
  formats_.clear();
}

IOReturn RecordingStream::setFormat(const IOAudioStreamFormat* format, OSDictionary* dictionary,
                                    bool callDriver) {
  if (!format || !dictionary) return kIOReturnBadArgument;
  IOAudioStreamFormat copy = *format;
  auto* rateDictionary = OSDynamicCast(OSDictionary, dictionary->getObject("IOAudioSampleRate"));
  // The engine's current rate stands unless the dictionary brings its own.
  IOAudioSampleRate rate{engine_->getSampleRate()->whole, 0};
  if (rateDictionary) engine_->createSampleRateFromDictionary(rateDictionary, &rate);
  note("setFormat " + std::to_string(rate.whole) + (callDriver ? " driver" : ""));
  const bool newRate = rateDictionary && rate.whole != engine_->getSampleRate()->whole;
  // With no formats added, any format is accepted. Otherwise a rate of 0 matches entries of any
  // rate, while 48000 matches only entries added with 48000.
  if (!formats_.empty()) {
    auto match = std::find_if(formats_.begin(), formats_.end(), [&](const AvailableFormat& entry) {
      return sameFormat(entry.format, copy) && (rate.whole == 0 || entry.rate == rate.whole);
    });
    if (match == formats_.end()) return kIOReturnBadArgument;
    copy.fDriverTag = match->format.fDriverTag;
  }
  if (callDriver) {
    // The engine is asked before the format is stored below, so a refusal returns without storing
    // it. The rate is passed only when it differs from the engine's.
    const IOReturn result = engine_->performFormatChange(this, &copy, newRate ? &rate : nullptr);
    if (result != kIOReturnSuccess) return result;
  }
  format_ = copy;
  hasFormat_ = true;
  if (newRate) engine_->setSampleRate(&rate);
  return kIOReturnSuccess;
}

IOReturn RecordingStream::setFormat(const IOAudioStreamFormat* format, bool callDriver) {
  // The empty dictionary carries no rate, so the format is matched at the engine's current rate
  // and that rate is not changed.
  OSDictionary* dictionary = OSDictionary::withCapacity(1);
  const IOReturn result = setFormat(format, dictionary, callDriver);
  dictionary->release();
  return result;
}

void RecordingStream::setSavedFormat(const IOAudioStreamFormat* format) {
  note("savedFormat 0x" + std::to_string(format ? format->fDriverTag : 0));
}

void RecordingStream::setInterfaceNumber(UInt8 interfaceNumber) {
  note("interface " + std::to_string(interfaceNumber));
  interfaceNumber_ = interfaceNumber;
}

void RecordingStream::setAlternateSetting(UInt8 alternateSetting) {
  note("alternate " + std::to_string(alternateSetting));
}

bool RecordingStream::isValidAlternateSetting(UInt8 alternateSetting) {
  note("isValid " + std::to_string(alternateSetting));
  // One bit for each setting: a mask of 4 refuses setting 2 and lets 0, 1 and 3 pass.
  return !(script().refusedAlternateSettings & (1u << alternateSetting));
}

IOReturn RecordingStream::getValidAlternateSetting(UInt8* alternateSetting) {
  note("getValid");
  *alternateSetting = script().validAlternateSetting;
  return kIOReturnSuccess;
}

IOReturn RecordingStream::performFormatChange(const IOAudioStreamFormat* format,
                                              const IOAudioSampleRate* rate, UInt32 ringFrames) {
  note("formatChange " + (format ? std::to_string(format->fDriverTag) : std::string("-")) + " " +
       (rate ? std::to_string(rate->whole) : std::string("-")) + " " + std::to_string(ringFrames));
  // A null format keeps the last one, so the ring can be made anew for another length alone.
  if (format) {
    format_ = *format;
    hasFormat_ = true;
  }
  if (rate) rate_ = rate->whole;
  // The old ring goes first, whatever follows; with 0 frames the stream is simply left without
  // one.
  releaseRing();
  if (ringFrames && hasFormat_) {
    // Sized by the width a sample takes in memory, not by its bit depth: 512 frames of 2 channels
    // at 32 bits give 4096 bytes.
    const UInt32 bytes = ringFrames * format_.fNumChannels * format_.fBitWidth / 8;
    ring_ =
        IOBufferMemoryDescriptor::withOptions(kIODirectionInOut | kIOMemoryKernelUserShared, bytes);
    engine_->streamDevice()->setSampleBufferUSD(ring_, direction_);
  }
  return kIOReturnSuccess;
}

void RecordingStream::releaseRing() {
  if (!ring_) return;
  if (VelmorUSBAudioStreamDevice* device = engine_ ? engine_->streamDevice() : nullptr) {
    // The device is told before the reference is dropped, so it is not left with a ring that this
    // stream has given up.
    device->setSampleBufferUSD(nullptr, direction_);
  }
  OSSafeReleaseNULL(ring_);
}

IOReturn RecordingStream::setCurrentAlternateInterface() {
  note("setAlternate");
  return kIOReturnSuccess;
}

IOReturn RecordingStream::setRootAlternateInterface() {
  note("setRoot");
  return kIOReturnSuccess;
}

IOReturn RecordingStream::allocatePipe() {
  note("allocatePipe");
  return script().allocatePipeResult;
}

void RecordingStream::freePipe() {
  note("freePipe");
}

void RecordingStream::eraseSampleBuffer() {
  note("erase");
}

void RecordingStream::prepareIsochronousStream(bool inputAsynchronous) {
  note(std::string("prepare ") + (inputAsynchronous ? "async" : "sync"));
}

IOReturn RecordingStream::startIsochronousStream(SInt32* listIndex, UInt64 frameNumber) {
  const bool input = direction_ == kIODirectionIn;
  const SInt32 lists = input ? kInputLists : kOutputLists;
  const SInt32 ahead = input ? kInputListsAhead : kOutputListsAhead;
  // An index outside the lists ends the queueing without an event and still reports success.
  if (*listIndex < 0 || *listIndex >= lists) {
    *listIndex = -1;
    return kIOReturnSuccess;
  }
  note("queue " + std::to_string(*listIndex) + " " + std::to_string(frameNumber));
  ++*listIndex;
  // Input that starts at 0 queues lists 0 to 63 and then gets -1; a later call with 64 goes on up
  // to list 199. Output pauses after list 3 and ends after list 19.
  if (*listIndex == lists || *listIndex == ahead) *listIndex = -1;
  return kIOReturnSuccess;
}

void RecordingStream::setAdjustStartSamples(SInt32 samples) {
  adjustStartSamples_ = samples;
}

void RecordingStream::setOutputStart(UInt32 framesPerStart, UInt32 lists) {
  note("outputStart " + std::to_string(framesPerStart) + " " + std::to_string(lists));
}

UInt64 RecordingStream::getProcessedSamples(UInt64) {
  return script().processedSamples;
}

UInt64 RecordingStream::getUnprocessedSamples(UInt64) {
  return script().unprocessedSamples;
}

void RecordingStream::stop(IOService* provider) {
  // The device hears of the ring's end here; free() only releases a ring that is left and tells
  // the device nothing.
  releaseRing();
  IOService::stop(provider);
}

void RecordingStream::free() {
  OSSafeReleaseNULL(ring_);
  {
    std::lock_guard<std::mutex> lock(record().mutex);
    // Taken out before the base class frees the object, so streams() cannot return it afterwards.
    // The inner scope drops the lock before that call.
    auto& live = record().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }
  IOService::free();
}
