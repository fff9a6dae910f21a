// Life cycle, the sample-rate pair and its dictionary form.
#include "VelmorUSBAudioEngine3.h"

#include <IOKit/IOLib.h>
#include <IOKit/audio/IOAudioEngine.h>
#include <libkern/c++/OSNumber.h>

#include <cstring>

#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioStreamFactory.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioEngine3, IOService)

bool VelmorUSBAudioEngine3::init() {
  // Set before the other init() runs, which does not touch it.
  inputAsynchronous_ = true;
  return init(nullptr);
}

bool VelmorUSBAudioEngine3::init(OSDictionary* dictionary) {
  if (!IOService::init(dictionary)) return false;
  sampleRate_ = {0, 0};
  return true;
}

// When initHardware() fails after some streams were already created, they are terminated here,
// because a failed start must not leave them running below the engine.
bool VelmorUSBAudioEngine3::start(IOService* provider) {
  if (!IOService::start(provider)) return false;
  if (initHardware(provider)) return true;
  terminateStreams();
  return false;
}

// Terminates each stream while the array still holds it, then drops the arrays. The pointers
// become null, so the releases in free() then do nothing. Either list may be null.
void VelmorUSBAudioEngine3::terminateStreams() {
  for (OSArray* list : {inputStreams_, outputStreams_}) {
    for (unsigned int i = 0; list && i < list->getCount(); ++i) {
      static_cast<IOService*>(list->getObject(i))->terminate();
    }
  }
  OSSafeReleaseNULL(inputStreams_);
  OSSafeReleaseNULL(outputStreams_);
}

VelmorUSBAudioDevice3* VelmorUSBAudioEngine3::device() const {
  return OSDynamicCast(VelmorUSBAudioDevice3, getProvider());
}

VelmorUSBAudioStreamDevice* VelmorUSBAudioEngine3::streamDevice() const {
  return device();
}

bool VelmorUSBAudioEngine3::initHardware(IOService* provider) {
  VelmorUSBAudioDevice3* owner = OSDynamicCast(VelmorUSBAudioDevice3, provider);
  if (!owner) return false;
  const UInt32 flags = owner->getRecoveryFlags();
  if (!(flags & kRecoveryShortNames)) {
    owner->copyProductString(description_, sizeof(description_));
    if (!description_[0]) {
      // The buffer has 513 bytes and starts zeroed, and at most 512 are copied, so the text stays
      // terminated.
      std::strncpy(description_, "Velmor Quenhardt USB Audio", sizeof(description_) - 1);
    }
    setProperty("IOAudioEngineDescription", description_);
  }
  // Either flag is enough. audioEngineStartFunction() and startAudioEngineOneShot() later read
  // this to choose how outputs start and how long a one-shot lasts.
  outputsFollowInput_ = flags & (kRecoveryClockSources | kRecoveryInputEnvelope);
  if (flags & kRecoveryOneShotAfterWake) {
    if (!oneShot_.init()) return false;
  }
  if (!stamps_.init()) return false;
  // Comes last because createAudioStream() passes description_ on to each stream, so the text must
  // be settled by then.
  const IOReturn result =
      owner->isTargetUSBAudio0200() ? createAudioStreamsADCV2(owner) : createAudioStreams(owner);
  return result == kIOReturnSuccess;
}

// Also reached when initHardware() gave up early, so oneShot_ and stamps_ may be freed here
// without their init() having run.
void VelmorUSBAudioEngine3::free() {
  OSSafeReleaseNULL(inputStreams_);
  OSSafeReleaseNULL(outputStreams_);
  oneShot_.free();
  stamps_.free();
  IOService::free();
}

// Returns a stream that is not yet attached or started; addAudioStream() does that. On failure the
// new object is released and null returned. With short names description_ is empty and the stream
// gets a null name.
VelmorUSBAudioStreamControl* VelmorUSBAudioEngine3::createAudioStream(
    const IOUSBInterfaceDescriptor* interfaceDescriptor, UInt32 direction, UInt32 startingChannel) {
  VelmorUSBAudioStreamControl* stream = VelmorUSBAudioCreateStream(direction);
  if (!stream) return nullptr;
  const char* name = description_[0] ? description_ : nullptr;
  if (!stream->initWithAudioEngine(this, interfaceDescriptor, direction, startingChannel, name,
                                   nullptr)) {
    stream->streamService()->release();
    return nullptr;
  }
  return stream;
}

IOReturn VelmorUSBAudioEngine3::addAudioStream(VelmorUSBAudioStreamControl* stream) {
  if (!stream) return kIOReturnBadArgument;
  IOService* service = stream->streamService();
  if (!service->attach(this)) return kIOReturnError;
  if (!service->start(this)) {
    // Undoes the attach, so a stream that did not start is not left in the registry below the
    // engine.
    service->detach(this);
    return kIOReturnError;
  }
  // Registering comes after a successful start, so that clients matching on the service find a
  // stream that is already set up.
  service->registerService();
  return kIOReturnSuccess;
}

// Points at the live member, so a caller that needs the old rate across a change must copy it
// first.
const IOAudioSampleRate* VelmorUSBAudioEngine3::getSampleRate() {
  return &sampleRate_;
}

// Only stores and publishes the pair; it does not change any stream. A null rate is ignored. If
// the dictionary cannot be made, the member is updated and the property keeps its earlier value.
void VelmorUSBAudioEngine3::setSampleRate(const IOAudioSampleRate* rate) {
  if (!rate) return;
  sampleRate_ = *rate;
  if (OSDictionary* dictionary = createDictionaryFromSampleRate(rate, nullptr)) {
    setProperty("IOAudioSampleRate", dictionary);
    // setProperty() keeps its own reference, so the one from creation is given up here.
    dictionary->release();
  }
}

// Entries that are not stream controls are skipped, and a missing list means no work.
void VelmorUSBAudioEngine3::eraseInputSampleBuffer() {
  for (unsigned int i = 0; inputStreams_ && i < inputStreams_->getCount(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStreamControl, inputStreams_->getObject(i));
    if (stream) stream->eraseSampleBuffer();
  }
}

void VelmorUSBAudioEngine3::eraseOutputSampleBuffer() {
  for (unsigned int i = 0; outputStreams_ && i < outputStreams_->getCount(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStreamControl, outputStreams_->getObject(i));
    if (stream) stream->eraseSampleBuffer();
  }
}
