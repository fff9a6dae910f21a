/*
 * Holds the setup of an audio engine, such as its streams, controls, rate, ring size and offsets,
 * with default versions of the calls a driver overrides. Many setters publish a property, and the
 * values the IO thread needs are kept in fields as well. Rate updates and configuration counts are
 * made under mutex_, while time stamps and the loop count are atomic so that their writers never
 * block. Stopping ends the client and the IO thread before the service itself stops.
 */
#include <IOKit/IOLib.h>
#include <IOKit/audio/IOAudioControl.h>
#include <IOKit/audio/IOAudioDevice.h>
#include <IOKit/audio/IOAudioEngine.h>
#include <IOKit/audio/IOAudioStream.h>
#include <PlatformClock/PlatformClock.h>
#include <libkern/c++/OSNumber.h>

#include <cstring>

OSDefineMetaClassAndStructors(IOAudioEngine, IOService)

namespace clk = platform::clock;

bool IOAudioEngine::init(OSDictionary* properties) {
  if (!IOService::init(properties)) return false;
  streams_ = OSArray::withCapacity(4);
  controls_ = OSArray::withCapacity(2);
  return streams_ && controls_;
}

void IOAudioEngine::free() {
  // The thread is joined first, since a cycle still in progress would use the buffers freed next.
  stopIOThread();
  freeBuffers();
  OSSafeReleaseNULL(streams_);
  OSSafeReleaseNULL(controls_);
  IOService::free();
}

bool IOAudioEngine::start(IOService* provider) {
  if (!IOService::start(provider)) return false;
  // Set before initHardware runs, so an override can use it; it is null when the provider is not
  // an IOAudioDevice.
  audioDevice = OSDynamicCast(IOAudioDevice, provider);
  return initHardware(provider);
}

void IOAudioEngine::stop(IOService* provider) {
  if (client_) stopClient(client_);
  // Stopping a client already joins the thread. This call covers the case without a client and
  // returns at once when there is nothing to join.
  stopIOThread();
  IOService::stop(provider);
}

bool IOAudioEngine::initHardware(IOService*) {
  return true;
}

IOReturn IOAudioEngine::performFormatChange(IOAudioStream*, const IOAudioStreamFormat*,
                                            const IOAudioSampleRate*) {
  return kIOReturnSuccess;
}

// The base class cannot convert to a device's sample format. runOutput calls this for each block
// and ignores the result, so a driver that plays sound has to override it.
IOReturn IOAudioEngine::clipOutputSamples(const void*, void*, UInt32, UInt32,
                                          const IOAudioStreamFormat*, IOAudioStream*) {
  return kIOReturnUnsupported;
}

IOReturn IOAudioEngine::convertInputSamples(const void*, void*, UInt32, UInt32,
                                            const IOAudioStreamFormat*, IOAudioStream*) {
  return kIOReturnUnsupported;
}

// Clears a range of frames in the mix buffer and in the sample buffer, each only when given. The
// range must not cross the ring's end; runOutput splits it there.
UInt32 IOAudioEngine::eraseOutputSamples(const void* mixBuf, void* sampleBuf,
                                         UInt32 firstSampleFrame, UInt32 numSampleFrames,
                                         const IOAudioStreamFormat* streamFormat,
                                         IOAudioStream* audioStream) {
  if (!streamFormat || !audioStream || numSampleFramesPerBuffer == 0) return 0;
  const UInt32 end = firstSampleFrame + numSampleFrames;
  // The second test catches a 32-bit sum that wrapped round to a small number.
  if (end > numSampleFramesPerBuffer || end < firstSampleFrame) return 0;
  if (mixBuf && streamFormat->fIsMixable) {
    const UInt32 channels = streamFormat->fNumChannels;
    // The product is widened so it cannot wrap. A mix buffer too small for the range is left
    // alone, for example one sized for fewer channels.
    if (static_cast<UInt64>(end) * channels <= audioStream->getMixBufferSamples()) {
      std::memset(
          const_cast<float*>(static_cast<const float*>(mixBuf)) + firstSampleFrame * channels, 0,
          sizeof(float) * numSampleFrames * channels);
    }
  }
  if (sampleBuf) {
    // The ring's own frame, which may hold more channels than the format.
    const UInt32 frameBytes = audioStream->getSampleBufferSize() / numSampleFramesPerBuffer;
    // A sample buffer of 16384 bytes over 2048 frames has 8 bytes per frame, so frame 100 starts
    // at byte 800.
    std::memset(static_cast<UInt8*>(sampleBuf) + static_cast<size_t>(firstSampleFrame) * frameBytes,
                0, static_cast<size_t>(numSampleFrames) * frameBytes);
  }
  return 0;
}

OSString* IOAudioEngine::getGlobalUniqueID() {
  return nullptr;
}

// Streams, rate, sizes and offsets.

IOReturn IOAudioEngine::addAudioStream(IOAudioStream* stream) {
  // The limit keeps a stream's index within the per-stream block buffers and cursors of the IO
  // thread.
  if (!stream || streams_->getCount() >= kMaxStreams) return kIOReturnBadArgument;
  if (!streams_->setObject(stream)) return kIOReturnNoMemory;
  stream->attach(this);
  return kIOReturnSuccess;
}

UInt32 IOAudioEngine::getNumAudioStreams() const {
  return streams_ ? streams_->getCount() : 0;
}

IOAudioStream* IOAudioEngine::getAudioStream(UInt32 index) const {
  return streams_ ? OSDynamicCast(IOAudioStream, streams_->getObject(index)) : nullptr;
}

void IOAudioEngine::setSampleRate(const IOAudioSampleRate* newSampleRate) {
  if (!newSampleRate) return;
  std::lock_guard lock(mutex_);
  sampleRate = *newSampleRate;
}

// Writes into the given dictionary, or into a new one that the caller then has to release. A rate
// of 44100 gives a whole number of 44100 and its fraction as separate 32-bit entries.
OSDictionary* IOAudioEngine::createDictionaryFromSampleRate(const IOAudioSampleRate* rate,
                                                            OSDictionary* dictionary) {
  if (!rate) return nullptr;
  OSDictionary* target = dictionary;
  if (!target) {
    target = OSDictionary::withCapacity(2);
    if (!target) return nullptr;
  }
  for (auto [key, value] :
       {std::pair<const char*, UInt32>{"IOAudioSampleRateWholeNumber", rate->whole},
        {"IOAudioSampleRateFraction", rate->fraction}}) {
    OSNumber* number = OSNumber::withNumber(value, 32);
    if (!number) continue;
    target->setObject(key, number);
    number->release();
  }
  return target;
}

IOReturn IOAudioEngine::hardwareSampleRateChanged(const IOAudioSampleRate* newSampleRate) {
  if (!newSampleRate) return kIOReturnBadArgument;
  // The IO thread reads the rate anew for each block, so its period follows from the next block
  // on.
  setSampleRate(newSampleRate);
  ++hardwareRateChanges_;
  return kIOReturnSuccess;
}

void IOAudioEngine::setNumSampleFramesPerBuffer(UInt32 numSampleFrames) {
  // prepareBuffers sizes the mix buffers from this value when a client starts or the engine
  // resumes. Setting it does not resize buffers that already exist.
  numSampleFramesPerBuffer = numSampleFrames;
  setProperty("IOAudioEngineNumSampleFramesPerBuffer", numSampleFrames, 32);
}

void IOAudioEngine::setInputSampleOffset(UInt32 numSamples) {
  inputSampleOffset_ = numSamples;
  setProperty("IOAudioEngineInputSampleOffset", numSamples, 32);
}

void IOAudioEngine::setOutputSampleOffset(UInt32 numSamples) {
  // Kept as well as published, because the IO thread places its writes this far ahead of the play
  // position.
  outputSampleOffset_ = numSamples;
  setProperty("IOAudioEngineSampleOffset", numSamples, 32);
}

// The latencies are only published; the cursor arithmetic uses the offsets alone.
void IOAudioEngine::setInputSampleLatency(UInt32 numSamples) {
  setProperty("IOAudioEngineInputSampleLatency", numSamples, 32);
}

void IOAudioEngine::setOutputSampleLatency(UInt32 numSamples) {
  setProperty("IOAudioEngineOutputSampleLatency", numSamples, 32);
}

void IOAudioEngine::setDescription(const char* description) {
  if (description) setProperty("IOAudioEngineDescription", description);
}

// Time stamps: written by USB completions, so lock-free.

void IOAudioEngine::takeTimeStamp(bool incrementLoopCount, AbsoluteTime* timestamp) {
  // The count goes up before the stamp is stored, so a reader who loads the new stamp and then the
  // count does not get the older count.
  if (incrementLoopCount) loopCount_.fetch_add(1);
  // Without a given time the stamp is the platform clock's present time, in nanoseconds.
  timeStamp_.store(timestamp ? *timestamp : clk::nowNanos());
}

UInt32 IOAudioEngine::getLoopCount() const {
  return loopCount_.load();
}

AbsoluteTime IOAudioEngine::getTimeStamp() const {
  return timeStamp_.load();
}

// Controls.

IOReturn IOAudioEngine::addDefaultAudioControl(IOAudioControl* control) {
  if (!control) return kIOReturnBadArgument;
  return controls_->setObject(control) ? kIOReturnSuccess : kIOReturnNoMemory;
}

IOReturn IOAudioEngine::removeDefaultAudioControl(IOAudioControl* control) {
  const unsigned int index = controls_->getNextIndexOfObject(control, 0);
  // The array reports a missing object as -1 in unsigned form, so a null or unknown control ends
  // here.
  if (index == static_cast<unsigned int>(-1)) return kIOReturnBadArgument;
  controls_->removeObject(index);
  return kIOReturnSuccess;
}

UInt32 IOAudioEngine::getNumDefaultAudioControls() const {
  return controls_->getCount();
}

// Configuration changes.

void IOAudioEngine::beginConfigurationChange() {
  std::lock_guard lock(mutex_);
  ++configurationDepth_;
}

void IOAudioEngine::completeConfigurationChange() {
  std::lock_guard lock(mutex_);
  // A completion without a matching begin is ignored, which keeps the depth from dropping below
  // zero.
  if (configurationDepth_ == 0) return;
  // Nested changes count once, when the outermost ends: two begins followed by two completions add
  // one.
  if (--configurationDepth_ == 0) ++completedConfigurationChanges_;
}

UInt32 IOAudioEngine::getCompletedConfigurationChanges() const {
  std::lock_guard lock(mutex_);
  return completedConfigurationChanges_;
}
