/*
 * Holds what the input and output streams share: the USB interface and pipe, the per-list arrays
 * and the table of formats. initWithAudioEngine finds and opens the interface, setFormat checks a
 * format against the table and can pass it to the engine, and performFormatChange derives the
 * sizes and rebuilds the buffers in a fixed order. Subclasses supply the list counts and buffer
 * steps through virtual calls. allocatePipe needs the running alternate setting selected first,
 * and pipeLock_ guards pipe_ against a teardown during a submission.
 */
#include "VelmorUSBAudioStream3.h"

#include <IOKit/IOLib.h>
#include <IOKit/audio/IOAudioStream.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostPipe.h>
#include <libkern/c++/OSNumber.h>

#include <cstring>

#include "USDStatusBlock.h"
#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudio0200StreamInterface3.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStreamDevice.h"
#include "VelmorUSBAudioStreamEngine.h"
#include "VelmorUSBAudioStreamInterface3.h"
#include "VelmorUSBAudioStreamSizing.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioStream3, IOService)

namespace {

constexpr int kOutputDrainTries = 10;

// Setting 2 of interface 1 gives 0x0201; performFormatChange splits the tag the same way.
UInt32 driverTag(UInt32 alternateSetting, UInt32 interfaceNumber) {
  return (alternateSetting << 8) | interfaceNumber;
}

}  // namespace

// Underrun, overrun and a stall are accepted beside success, so the output's completions carry on
// through them, while another status there raises the streaming error.
bool velmorIsAcceptedStreamStatus(IOReturn status) {
  return status == kIOReturnSuccess || status == kIOReturnUnderrun || status == kIOReturnOverrun ||
         status == kUSBHostReturnPipeStalled;
}

VelmorUSBAudioStreamDevice* VelmorUSBAudioStream3::device() const {
  return engine_ ? engine_->streamDevice() : nullptr;
}

VelmorUSBAudioConfiguration3* VelmorUSBAudioStream3::getConfiguration() {
  VelmorUSBAudioStreamDevice* owner = device();
  return owner ? owner->getConfiguration() : nullptr;
}

// A missing setting and an interface of another type both come back as nullptr, so callers have
// one thing to check.
VelmorUSBAudioStreamInterface3* VelmorUSBAudioStream3::streamingInterface(UInt8 interfaceNumber,
                                                                          UInt8 alternateSetting) {
  VelmorUSBAudioConfiguration3* configuration = getConfiguration();
  return configuration
             ? OSDynamicCast(VelmorUSBAudioStreamInterface3,
                             configuration->getInterface(interfaceNumber, alternateSetting))
             : nullptr;
}

bool VelmorUSBAudioStream3::initWithAudioEngine(VelmorUSBAudioStreamEngine* engine,
                                                const IOUSBInterfaceDescriptor* interfaceDescriptor,
                                                UInt32, UInt32, const char*,
                                                OSDictionary* properties) {
  if (!engine || !interfaceDescriptor || !IOService::init(properties)) return false;
  // Kept without a retain, so the engine has to outlive the stream's use of it.
  engine_ = engine;
  availableFormats_ = OSArray::withCapacity(1);
  pipeLock_ = IOLockAlloc();
  if (!availableFormats_ || !pipeLock_) return false;
  setProperty("IOAudioStreamAvailableFormats", availableFormats_);
  VelmorUSBAudioStreamDevice* owner = device();
  recoveryFlags_ = owner ? owner->getRecoveryFlags() : 0;
  if (allocateTransferParametersArray() != kIOReturnSuccess) return false;
  outputsFollowInput_ = engine->isOutputsFollowInput();
  IOUSBHostDevice* usb = owner ? owner->getUSBDevice() : nullptr;
  if (!usb) {
    freeTransferParametersArray();
    return false;
  }
  speed_ = usb->getSpeed();
  interfaceNumber_ = interfaceDescriptor->bInterfaceNumber;
  OSArray* children = usb->copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; children && i < children->getCount() && !interface_; ++i) {
    auto* interface = OSDynamicCast(IOUSBHostInterface, children->getObject(i));
    if (interface && interface->getInterfaceDescriptor()->bInterfaceNumber == interfaceNumber_) {
      // The array's reference goes away with its release below, so the stream takes its own.
      interface->retain();
      interface_ = interface;
    }
  }
  if (children) children->release();
  if (!interface_ || !interface_->open(this)) {
    OSSafeReleaseNULL(interface_);
    freeTransferParametersArray();
    return false;
  }
  return true;
}

// Allocates just what is missing, so a repeated call keeps existing arrays. The memory is zeroed
// because the descriptor code reads a null slot as empty.
IOReturn VelmorUSBAudioStream3::allocateTransferParametersArray() {
  const UInt32 lists = getNumUSBFrameLists();
  if (!transferDescriptors_) {
    transferDescriptors_ =
        static_cast<IOSubMemoryDescriptor**>(IOMallocZero(lists * sizeof(IOSubMemoryDescriptor*)));
  }
  if (!completions_) {
    completions_ = static_cast<IOUSBHostIsochronousCompletion*>(
        IOMallocZero(lists * sizeof(IOUSBHostIsochronousCompletion)));
  }
  if (!startFrames_) startFrames_ = static_cast<UInt64*>(IOMallocZero(lists * sizeof(UInt64)));
  return transferDescriptors_ && completions_ && startFrames_ ? kIOReturnSuccess
                                                              : kIOReturnNoMemory;
}

void VelmorUSBAudioStream3::freeTransferParametersArray() {
  const UInt32 lists = getNumUSBFrameLists();
  if (startFrames_) IOFree(startFrames_, lists * sizeof(UInt64));
  if (completions_) IOFree(completions_, lists * sizeof(IOUSBHostIsochronousCompletion));
  startFrames_ = nullptr;
  completions_ = nullptr;
  if (transferDescriptors_) {
    freeTransferBufferDescriptors();
    IOFree(transferDescriptors_, lists * sizeof(IOSubMemoryDescriptor*));
    transferDescriptors_ = nullptr;
  }
}

// Nulls each slot, which lets a format change fill the same array again.
void VelmorUSBAudioStream3::freeTransferBufferDescriptors() {
  for (UInt32 i = 0; transferDescriptors_ && i < getNumUSBFrameLists(); ++i) {
    OSSafeReleaseNULL(transferDescriptors_[i]);
  }
}

// The sample buffer goes before the I/O buffer, because the output's ring still releases a
// reference through ioBuffer_. These calls are virtual and reach the subclass's version.
void VelmorUSBAudioStream3::free() {
  freeSampleBuffer();
  freeUSBIOBuffer();
  freeTransferParametersArray();
  if (frameRecords_) IOFree(frameRecords_, frameRecordBytes_);
  frameRecords_ = nullptr;
  OSSafeReleaseNULL(interface_);
  freeCore();
  if (pipeLock_) IOLockFree(pipeLock_);
  pipeLock_ = nullptr;
  IOService::free();
}

void VelmorUSBAudioStream3::freeCore() {
  OSSafeReleaseNULL(availableFormats_);
  if (formats_) IOFree(formats_, formatCount_ * sizeof(AvailableFormat));
  formats_ = nullptr;
  formatCount_ = 0;
}

// The pipe goes first, while the interface is still open to this client. With interface_ null
// afterwards, later attempts to open a pipe or select a setting return an error instead of
// reaching a device that is leaving.
bool VelmorUSBAudioStream3::willTerminate(IOService* provider, IOOptionBits options) {
  if (interface_) {
    freePipe();
    if (interface_->isOpen(this)) interface_->close(this);
    OSSafeReleaseNULL(interface_);
  }
  return IOService::willTerminate(provider, options);
}

void VelmorUSBAudioStream3::stop(IOService* provider) {
  freeSampleBuffer();
  IOService::stop(provider);
}

// A null pointer forces the size to zero. The erase comes after both fields are set because the
// base version works through them; the output's version clears its extension too.
void VelmorUSBAudioStream3::setSampleBuffer(void* pointer, UInt32 size) {
  ring_ = static_cast<UInt8*>(pointer);
  ringBytes_ = pointer ? size : 0;
  if (pointer) eraseSampleBuffer();
}

void VelmorUSBAudioStream3::eraseSampleBuffer() {
  if (ring_ && getSizeOfSampleBuffer()) std::memset(ring_, 0, getSizeOfSampleBuffer());
}

OSDictionary* VelmorUSBAudioStream3::createDictionaryFromFormat(const IOAudioStreamFormat* format,
                                                                OSDictionary* dictionary) {
  return dictionaryFromFormat(format, dictionary);
}

OSDictionary* VelmorUSBAudioStream3::dictionaryFromFormat(const IOAudioStreamFormat* format,
                                                          OSDictionary* dictionary) {
  return IOAudioStream::createDictionaryFromFormat(format, nullptr, dictionary);
}

// Pipe.

IOReturn VelmorUSBAudioStream3::allocatePipe() {
  if (hasPipe()) return kIOReturnExclusiveAccess;
  VelmorUSBAudioConfiguration3* configuration = getConfiguration();
  if (!interface_ || !device() || !configuration ||
      !streamingInterface(interfaceNumber_, alternateSetting_)) {
    return kIOReturnError;
  }
  const IOUSBConfigurationDescriptor* descriptor = interface_->getConfigurationDescriptor();
  // The walk covers the endpoints of the setting now selected on the interface, so
  // setCurrentAlternateInterface has to come before this.
  const IOUSBInterfaceDescriptor* setting = interface_->getInterfaceDescriptor();
  const UInt8 wanted =
      getDirection() == kIODirectionIn ? kIOUSBEndpointDirectionIn : kIOUSBEndpointDirectionOut;
  const IOUSBEndpointDescriptor* found = nullptr;
  for (const IOUSBEndpointDescriptor* endpoint =
           StandardUSB::getNextEndpointDescriptor(descriptor, setting, nullptr);
       endpoint && !found;
       endpoint = StandardUSB::getNextEndpointDescriptor(
           descriptor, setting, reinterpret_cast<const IOUSBDescriptorHeader*>(endpoint))) {
    // The direction test matters for an output setting with a feedback endpoint, which is
    // isochronous too but points the other way.
    if (StandardUSB::getEndpointType(endpoint) == kIOUSBEndpointTypeIsochronous &&
        StandardUSB::getEndpointDirection(endpoint) == wanted) {
      found = endpoint;
    }
  }
  if (!found) return kIOReturnError;
  // copyPipe returns a reference, which pipe_ keeps until freePipe releases it.
  IOUSBHostPipe* pipe = interface_->copyPipe(StandardUSB::getEndpointAddress(found));
  if (!pipe) return kIOReturnError;
  IOLockLock(pipeLock_);
  __atomic_store_n(&pipe_, pipe, __ATOMIC_SEQ_CST);
  IOLockUnlock(pipeLock_);
  return kIOReturnSuccess;
}

// The retain happens under the lock, so freePipe cannot drop the last reference between the read
// and the retain. The caller releases what it gets; null means the pipe is gone or was not opened.
IOUSBHostPipe* VelmorUSBAudioStream3::retainPipe() {
  IOLockLock(pipeLock_);
  IOUSBHostPipe* pipe = pipe_;
  if (pipe) pipe->retain();
  IOLockUnlock(pipeLock_);
  return pipe;
}

// Takes pipe_ away before waiting, so retainPipe gives null and the output submits no further list
// while the queued ones drain. The wait runs outside the lock, since a completion may need the
// lock in retainPipe.
void VelmorUSBAudioStream3::freePipe() {
  if (!pipeLock_) return;
  IOLockLock(pipeLock_);
  IOUSBHostPipe* pipe = pipe_;
  __atomic_store_n(&pipe_, nullptr, __ATOMIC_SEQ_CST);
  IOLockUnlock(pipeLock_);
  if (!pipe) return;
  if (getDirection() != kIODirectionIn) {
    // The output lets its queued lists play out before it aborts them.
    const UInt32 waitMs = getNumUSBFramesPerList() * getNumOfPrepareUSBFrameLists();
    // For the output, 20 frames times 4 lists is 80 ms a turn, so the abort comes after about 800
    // ms at the latest.
    for (int i = 0; i < kOutputDrainTries && getOutstandingLists() > 0; ++i) IOSleep(waitMs);
  }
  pipe->abort(0, kIOReturnAborted);
  pipe->release();
}

// A stream without an engine counts as stopping. The output's completions then return without
// submitting, which ends the chain of lists.
bool VelmorUSBAudioStream3::completionsStop() const {
  if (!engine_ || (engine_->getFlags() & kVelmorEngineStopping)) return true;
  VelmorUSBAudioStreamDevice* owner = device();
  return owner && owner->hasStreamError();
}

// Alternate settings.

IOReturn VelmorUSBAudioStream3::setCurrentAlternateInterface() {
  if (!interface_) return kIOReturnError;
  return interface_->selectAlternateSetting(alternateSetting_);
}

// An interface this client does not hold open answers with the exclusive-access error, so it is
// opened and tried once more. If it is already open the refusal stands. interface_ has to be
// non-null.
IOReturn VelmorUSBAudioStream3::selectAlternateSettingReopening(UInt8 alternateSetting) {
  IOReturn result = interface_->selectAlternateSetting(alternateSetting);
  if (result != kIOReturnExclusiveAccess) return result;
  if (interface_->isOpen(this)) return kIOReturnExclusiveAccess;
  interface_->open(this);
  return interface_->selectAlternateSetting(alternateSetting);
}

IOReturn VelmorUSBAudioStream3::setRootAlternateInterface() {
  if (!interface_) return kIOReturnError;
  // Setting 0 carries no isochronous data and gives the bus bandwidth back.
  return selectAlternateSettingReopening(0);
}

// Finds out by selecting the setting for real and then returning to 0, so it must not run while
// lists are in flight. A setting that worked is remembered for performFormatChange.
bool VelmorUSBAudioStream3::isValidAlternateSetting(UInt8 alternateSetting) {
  if (!interface_) return false;
  const bool valid = interface_->selectAlternateSetting(alternateSetting) == kIOReturnSuccess;
  if (valid) validAlternateSetting_ = alternateSetting;
  selectAlternateSettingReopening(0);
  return valid;
}

// Asks the device instead of trying settings out. A result of 0 means no usable setting was found:
// the call still succeeds and the remembered one stays as it was.
IOReturn VelmorUSBAudioStream3::getValidAlternateSetting(UInt8* alternateSetting) {
  if (!alternateSetting) return kIOReturnBadArgument;
  *alternateSetting = 0;
  VelmorUSBAudioStreamDevice* owner = device();
  VelmorUSBAudioConfiguration3* configuration = getConfiguration();
  if (!owner || !configuration) return kIOReturnError;
  UInt8 bitmap = 0;
  const IOReturn result = owner->getValidAlternateSettingsControl(interfaceNumber_, 0, &bitmap);
  if (result != kIOReturnSuccess) return result;
  const UInt8 valid = VelmorUSBAudioStreamSizing::lowestValidAlternateSetting(
      bitmap, configuration->getNumAlternateSettings(interfaceNumber_));
  if (valid) validAlternateSetting_ = valid;
  *alternateSetting = valid;
  return kIOReturnSuccess;
}

// Frame records and format changes.

IOReturn VelmorUSBAudioStream3::reallocateUSBIsochronousFrames(UInt8 interfaceNumber,
                                                               UInt8 alternateSetting) {
  VelmorUSBAudioStreamInterface3* streaming = streamingInterface(interfaceNumber, alternateSetting);
  if (!device() || !streaming) return kIOReturnError;
  transactionsPerFrame_ = streaming->getTransactionsPerUSBFrame(speed_);
  const UInt32 records = getNumUSBFramesPerList() * transactionsPerFrame_;
  // An unchanged record count keeps the array, while setting 0 drops it. The output with 8
  // transactions per frame needs 20 * 8 = 160 records a list and 3200 in total.
  if ((records != recordsPerList_ || alternateSetting == 0) && frameRecords_) {
    IOFree(frameRecords_, frameRecordBytes_);
    frameRecords_ = nullptr;
    frameRecordBytes_ = 0;
  }
  recordsPerList_ = records;
  if (alternateSetting != 0 && !frameRecords_) {
    const UInt32 bytes = getNumUSBFrameLists() * records * sizeof(IOUSBHostIsochronousFrame);
    frameRecords_ = static_cast<IOUSBHostIsochronousFrame*>(IOMallocZero(bytes));
    if (!frameRecords_) return kIOReturnNoMemory;
    // Kept for IOFree, which needs the allocated size even after recordsPerList_ has changed.
    frameRecordBytes_ = bytes;
  }
  return kIOReturnSuccess;
}

// Expects a device and a configuration, which performFormatChange checks. When the setting cannot
// run the rate, streaming and alternateSetting are both moved to another one, so the caller goes
// on with the new pair.
IOReturn VelmorUSBAudioStream3::changeRate(VelmorUSBAudioStreamInterface3** streaming,
                                           UInt8 interfaceNumber, UInt8* alternateSetting,
                                           UInt32 rate) {
  VelmorUSBAudioStreamDevice* owner = device();
  VelmorUSBAudioConfiguration3* configuration = getConfiguration();
  if (!*streaming) return kIOReturnError;
  if (!configuration->isValidSampleRate(interfaceNumber, *alternateSetting, rate)) {
    const IOReturn result =
        configuration->selectAlternateSetting(interfaceNumber, rate, alternateSetting);
    if (result != kIOReturnSuccess) return result;
    *streaming = streamingInterface(interfaceNumber, *alternateSetting);
    if (!*streaming) return kIOReturnError;
  }
  // With this control interface the rate is set there; otherwise it goes to the streaming
  // endpoint. A setting without a frequency control gets no request and the call succeeds.
  if (auto* control = OSDynamicCast(VelmorUSBAudio0200ControlInterface3,
                                    configuration->getControlInterface())) {
    return control->setCurrentSampleRate(owner, rate);
  }
  UInt8 endpoint = 0;
  if ((*streaming)->hasSampleFreqControl() && (*streaming)->findEndpointAddress(&endpoint)) {
    return owner->setDeviceSampleRate(rate, endpoint, true);
  }
  return kIOReturnSuccess;
}

// Works on local copies of rate, interface and setting and stores them after the rate change and
// the record allocation have succeeded. A ring length of 0 releases the buffers without building
// new ones.
IOReturn VelmorUSBAudioStream3::performFormatChange(const IOAudioStreamFormat* format,
                                                    const IOAudioSampleRate* rate,
                                                    UInt32 ringFrames) {
  if (!engine_ || !device() || !getConfiguration()) return kIOReturnError;
  UInt8 interfaceNumber = interfaceNumber_;
  UInt8 alternateSetting = alternateSetting_;
  if (format) {
    interfaceNumber = static_cast<UInt8>(format->fDriverTag & 0xFF);
    alternateSetting = static_cast<UInt8>((format->fDriverTag >> 8) & 0xFF);
    // callDriver is false because this already is the driver's part of the change; true would go
    // to the engine again.
    setFormat(format, false);
    if (recoveryFlags_ & kRecoveryFormatPerAlternateSetting) {
      savedFormat_ = *format;
      // A setting found by probing or by asking the device takes precedence over the one in the
      // format's tag.
      if (validAlternateSetting_ && validAlternateSetting_ != alternateSetting) {
        alternateSetting = validAlternateSetting_;
      }
    }
  } else if (alternateSetting == 0) {
    // A stream whose format was set before any change still stands at the
    // zero-bandwidth setting: the format's own setting is the one to run.
    interfaceNumber = static_cast<UInt8>(format_.fDriverTag & 0xFF);
    alternateSetting = static_cast<UInt8>((format_.fDriverTag >> 8) & 0xFF);
  }
  VelmorUSBAudioStreamInterface3* streaming = streamingInterface(interfaceNumber, alternateSetting);
  UInt32 currentRate = currentRate_;
  if (rate && rate->whole != currentRate_) {
    const IOReturn result = changeRate(&streaming, interfaceNumber, &alternateSetting, rate->whole);
    // A failed change keeps the rate the device still runs at.
    if (result != kIOReturnSuccess) return result;
    currentRate = rate->whole;
  }
  if (!streaming) return kIOReturnError;
  const IOReturn frames = reallocateUSBIsochronousFrames(interfaceNumber, alternateSetting);
  if (frames != kIOReturnSuccess) return frames;
  currentRate_ = currentRate;
  interfaceNumber_ = interfaceNumber;
  alternateSetting_ = alternateSetting;
  alternateChannels_ =
      ringHoldsAlternateChannels_ ? streaming->getChannels() : format_.fNumChannels;
  // With 24 bits and 2 channels a sample frame is 6 bytes; at 48000 Hz and 8 transactions per
  // frame that makes 288000 / 8000 = 36 bytes per transaction. At 44100 Hz the division drops the
  // rest and gives 33.
  bytesPerSampleFrame_ = (format_.fBitWidth / 8) * alternateChannels_;
  nominalBytesPerTransaction_ =
      transactionsPerFrame_ ? currentRate_ * bytesPerSampleFrame_ / (transactionsPerFrame_ * 1000)
                            : 0;
  ringSize_ = bytesPerSampleFrame_ * ringFrames;
  transactionCapacity_ = VelmorUSBAudioStreamSizing::transactionCapacity(
      streaming->getMaxPacketSize(), streaming->getBytesPerInterval(), speed_);
  // Released from the inside out, since the output's ring and descriptors refer to the I/O buffer.
  // The allocation below goes the other way for the same reason and stops at the first failure.
  freeSampleBuffer();
  freeTransferBufferDescriptors();
  freeUSBIOBuffer();
  if (!ringFrames) return kIOReturnSuccess;
  IOReturn result = allocateUSBIOBuffer();
  if (result == kIOReturnSuccess) result = allocateTransferBufferDescriptors();
  if (result == kIOReturnSuccess) result = allocateSampleBuffer();
  return result;
}

// Formats.

IOReturn VelmorUSBAudioStream3::setFormat(const IOAudioStreamFormat* format, bool callDriver) {
  if (!format) return kIOReturnBadArgument;
  // A dictionary built from the format alone has no sample rate, so this form leaves the engine's
  // rate as it is.
  OSDictionary* dictionary = createDictionaryFromFormat(format, nullptr);
  if (!dictionary) return kIOReturnError;
  const IOReturn result = setFormat(format, dictionary, callDriver);
  dictionary->release();
  return result;
}

IOReturn VelmorUSBAudioStream3::setFormatCore(const IOAudioStreamFormat* format,
                                              OSDictionary* dictionary, bool callDriver) {
  if (!format || !dictionary) return kIOReturnBadArgument;
  // A copy, because validateFormat writes the driver tag into it.
  IOAudioStreamFormat copy = *format;
  const IOAudioSampleRate* engineRate = engine_->getSampleRate();
  IOAudioSampleRate rate = *engineRate;
  auto* rateDictionary = OSDynamicCast(OSDictionary, dictionary->getObject("IOAudioSampleRate"));
  if (rateDictionary) engine_->createSampleRateFromDictionary(rateDictionary, &rate);
  if (!validateFormat(&copy, &rate)) return kIOReturnBadArgument;
  const bool newRate =
      rateDictionary && (rate.whole != engineRate->whole || rate.fraction != engineRate->fraction);
  // The engine goes first: a refusal leaves format_ and the published property at the old format.
  if (callDriver) {
    const IOReturn result = engine_->performFormatChange(this, &copy, newRate ? &rate : nullptr);
    if (result != kIOReturnSuccess) return result;
  }
  format_ = copy;
  OSDictionary* published = createDictionaryFromFormat(&copy, nullptr);
  if (!published) return kIOReturnError;
  setProperty("IOAudioStreamFormat", published);
  published->release();
  if (newRate) engine_->setSampleRate(&rate);
  return kIOReturnSuccess;
}

// The first record with the same format and a range that admits the rate wins, and its driver tag
// replaces the caller's. A record whose range does not fit is skipped, since a later one may hold
// the same format with another range. An empty table admits nothing.
bool VelmorUSBAudioStream3::validateFormat(IOAudioStreamFormat* format,
                                           const IOAudioSampleRate* rate) {
  if (!formats_ || !format || !rate) return false;
  for (UInt32 i = 0; i < formatCount_; ++i) {
    const AvailableFormat& record = formats_[i];
    if (!VelmorUSBAudioStreamSizing::sameFormat(record.format, *format)) continue;
    if (!VelmorUSBAudioStreamSizing::ratesAdmit(record.minimum.whole, record.maximum.whole,
                                                record.maximum.fraction, rate->whole,
                                                rate->fraction)) {
      continue;
    }
    format->fDriverTag = record.format.fDriverTag;
    return true;
  }
  return false;
}

void VelmorUSBAudioStream3::addAvailableFormat(const IOAudioStreamFormat* format,
                                               const IOAudioSampleRate* minimumRate,
                                               const IOAudioSampleRate* maximumRate) {
  if (!format || !minimumRate || !maximumRate) return;
  auto* grown =
      static_cast<AvailableFormat*>(IOMalloc((formatCount_ + 1) * sizeof(AvailableFormat)));
  if (!grown) return;
  if (formats_) {
    std::memcpy(grown, formats_, formatCount_ * sizeof(AvailableFormat));
    IOFree(formats_, formatCount_ * sizeof(AvailableFormat));
  }
  grown[formatCount_] = {*format, *minimumRate, *maximumRate};
  formats_ = grown;
  ++formatCount_;
  OSDictionary* entry = createDictionaryFromFormat(format, nullptr);
  if (!entry) return;
  OSDictionary* minimum =
      VelmorUSBAudioStreamEngine::createDictionaryFromSampleRate(minimumRate, nullptr);
  OSDictionary* maximum =
      VelmorUSBAudioStreamEngine::createDictionaryFromSampleRate(maximumRate, nullptr);
  if (minimum) entry->setObject("IOAudioStreamMinimumSampleRate", minimum);
  if (maximum) entry->setObject("IOAudioStreamMaximumSampleRate", maximum);
  OSSafeReleaseNULL(minimum);
  OSSafeReleaseNULL(maximum);
  // A fresh array replaces the published one, so a reader of the registry does not see an array
  // change under it.
  OSArray* copy =
      availableFormats_ ? OSArray::withArray(availableFormats_) : OSArray::withCapacity(1);
  if (copy) {
    copy->setObject(entry);
    setProperty("IOAudioStreamAvailableFormats", copy);
    OSSafeReleaseNULL(availableFormats_);
    availableFormats_ = copy;
  }
  entry->release();
}

// Allocates the empty array first; if that fails, the table and the published list both stay.
void VelmorUSBAudioStream3::clearAvailableFormats() {
  OSArray* empty = OSArray::withCapacity(1);
  if (!empty) return;
  setProperty("IOAudioStreamAvailableFormats", empty);
  OSSafeReleaseNULL(availableFormats_);
  availableFormats_ = empty;
  if (formats_) IOFree(formats_, formatCount_ * sizeof(AvailableFormat));
  formats_ = nullptr;
  formatCount_ = 0;
}

void VelmorUSBAudioStream3::setSavedFormat(const IOAudioStreamFormat* format) {
  if (format) savedFormat_ = *format;
}

// Takes savedFormat_ as the pattern and changes channels and tag. Each rate of the device becomes
// a record with equal minimum and maximum, so 44100 and 48000 give two records. Without a device
// or rate list nothing is added.
void VelmorUSBAudioStream3::replaceAvailableFormats(UInt32 channels, UInt32 tag) {
  clearAvailableFormats();
  IOAudioStreamFormat format = savedFormat_;
  format.fNumChannels = channels;
  format.fDriverTag = tag;
  VelmorUSBAudioStreamDevice* owner = device();
  OSArray* rates = owner ? owner->getSampleRateArray() : nullptr;
  for (unsigned int i = 0; rates && i < rates->getCount(); ++i) {
    auto* number = OSDynamicCast(OSNumber, rates->getObject(i));
    if (!number) continue;
    const IOAudioSampleRate rate{number->unsigned32BitValue(), 0};
    addAvailableFormat(&format, &rate, &rate);
  }
}

// Switches the device to the rate if it differs from currentRate_, then finds a setting that runs
// it. taken is written on success alone. currentRate_ is not updated here; performFormatChange
// does that.
bool VelmorUSBAudioStream3::takeAlternateSettingForRate(UInt32 rate, UInt8* taken) {
  VelmorUSBAudioStreamDevice* owner = device();
  VelmorUSBAudioConfiguration3* configuration = getConfiguration();
  if (!owner || !configuration) return false;
  if (auto* control = OSDynamicCast(VelmorUSBAudio0200ControlInterface3,
                                    configuration->getControlInterface())) {
    if (!control->isAvailableSampleRate(owner, rate)) return false;
    // The rate is set before the device is asked for its valid settings, so the answer belongs to
    // the new rate.
    if (rate != currentRate_ && control->setCurrentSampleRate(owner, rate) != kIOReturnSuccess) {
      return false;
    }
    UInt8 alternate = 0;
    if (getValidAlternateSetting(&alternate) != kIOReturnSuccess) return false;
    if (!OSDynamicCast(VelmorUSBAudio0200StreamInterface3,
                       streamingInterface(interfaceNumber_, alternate))) {
      return false;
    }
    *taken = alternate;
    return true;
  }
  // Zero stands for none yet, as endpoint 0 is the control endpoint. Remembering the last one
  // spares a second rate request when settings tried in a row share an endpoint.
  UInt8 lastEndpoint = 0;
  const UInt32 count = configuration->getNumAlternateSettings(interfaceNumber_);
  for (UInt32 alternate = 0; alternate < count; ++alternate) {
    VelmorUSBAudioStreamInterface3* streaming =
        streamingInterface(interfaceNumber_, static_cast<UInt8>(alternate));
    if (!streaming || !streaming->isAvailableSampleRate(rate)) continue;
    if (rate != currentRate_) {
      UInt8 endpoint = 0;
      if (!streaming->findEndpointAddress(&endpoint)) continue;
      if (endpoint != lastEndpoint) {
        if (owner->setDeviceSampleRate(rate, endpoint, true) != kIOReturnSuccess) continue;
        lastEndpoint = endpoint;
      }
    }
    // The last test is a real selection, after which the interface is sent back to setting 0.
    if (isValidAlternateSetting(static_cast<UInt8>(alternate))) {
      *taken = static_cast<UInt8>(alternate);
      return true;
    }
  }
  return false;
}

// With the recovery flag the requested rate picks the alternate setting, and channels and tag
// follow from that setting. Without the flag, or with no setting for the rate, the request goes to
// setFormatCore unchanged.
IOReturn VelmorUSBAudioStream3::setFormat(const IOAudioStreamFormat* format,
                                          OSDictionary* dictionary, bool callDriver) {
  if (!(recoveryFlags_ & kRecoveryFormatPerAlternateSetting)) {
    return setFormatCore(format, dictionary, callDriver);
  }
  if (!format || !dictionary) return kIOReturnBadArgument;
  auto* rateDictionary = OSDynamicCast(OSDictionary, dictionary->getObject("IOAudioSampleRate"));
  if (!rateDictionary) {
    if (format->fNumChannels != alternateChannels_) {
      // validateFormat looks in the table, so the new channel count has to be there before
      // setFormatCore runs.
      replaceAvailableFormats(format->fNumChannels, format->fDriverTag);
    }
    return setFormatCore(format, dictionary, callDriver);
  }
  IOAudioSampleRate rate{0, 0};
  engine_->createSampleRateFromDictionary(rateDictionary, &rate);
  UInt8 alternate = 0;
  if (!takeAlternateSettingForRate(rate.whole, &alternate)) {
    return setFormatCore(format, dictionary, callDriver);
  }
  VelmorUSBAudioStreamInterface3* streaming = streamingInterface(interfaceNumber_, alternate);
  const UInt32 channels = streaming ? streaming->getChannels() : format->fNumChannels;
  const UInt32 tag = driverTag(alternate, interfaceNumber_);
  bool change = false;
  // A request for 2 channels at a rate that runs in setting 2 of interface 1 with 8 channels
  // becomes 8 channels with tag 0x0201. The table is replaced first, because validateFormat checks
  // the changed format against it.
  if (channels != alternateChannels_ || alternate != alternateSetting_) {
    replaceAvailableFormats(channels, tag);
    change = true;
  } else {
    // The setting stays, but a request with another channel count is still corrected to the
    // setting's own.
    change = format->fNumChannels != channels;
  }
  if (!change) return setFormatCore(format, dictionary, callDriver);
  IOAudioStreamFormat changed = *format;
  changed.fNumChannels = channels;
  changed.fDriverTag = tag;
  return setFormatCore(&changed, dictionary, callDriver);
}

// Streaming error.

void VelmorUSBAudioStream3::setStreamingErrorFlag() {
  VelmorUSBAudioStreamDevice* owner = device();
  if (!owner) return;
  if (USDStatusBlock* block = owner->getStatusBlock()) {
    __atomic_store_n(&block->streamingError, 1, __ATOMIC_SEQ_CST);
  }
  // The status block is marked before this, and the output is silenced when raiseStreamError
  // returns true.
  if (owner->raiseStreamError()) owner->eraseOutputSampleBuffer();
  // engine_ cannot be null here, because device() reached the owner through it.
  if (recoveryFlags_ & kRecoveryOneShotAfterWake) engine_->stopAudioEngineOneShot();
}
