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

UInt32 driverTag(UInt32 alternateSetting, UInt32 interfaceNumber) {
  return (alternateSetting << 8) | interfaceNumber;
}

}  // namespace

bool velmorIsAcceptedStreamStatus(IOReturn status) {
  return status == kIOReturnSuccess || status == kIOReturnUnderrun || status == kIOReturnOverrun ||
         status == kUSBHostReturnPipeStalled;
}

VelmorUSBAudioStreamDevice* VelmorUSBAudioStream3::device() const {
  return m_engine ? m_engine->streamDevice() : nullptr;
}

VelmorUSBAudioConfiguration3* VelmorUSBAudioStream3::getConfiguration() {
  VelmorUSBAudioStreamDevice* owner = device();
  return owner ? owner->getConfiguration() : nullptr;
}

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
  m_engine = engine;
  m_availableFormats = OSArray::withCapacity(1);
  m_pipeLock = IOLockAlloc();
  if (!m_availableFormats || !m_pipeLock) return false;
  setProperty("IOAudioStreamAvailableFormats", m_availableFormats);
  VelmorUSBAudioStreamDevice* owner = device();
  m_recoveryFlags = owner ? owner->getRecoveryFlags() : 0;
  if (allocateTransferParametersArray() != kIOReturnSuccess) return false;
  m_outputsFollowInput = engine->isOutputsFollowInput();
  IOUSBHostDevice* usb = owner ? owner->getUSBDevice() : nullptr;
  if (!usb) {
    freeTransferParametersArray();
    return false;
  }
  m_speed = usb->getSpeed();
  m_interfaceNumber = interfaceDescriptor->bInterfaceNumber;
  OSArray* children = usb->copyChildEntries(gIOServicePlane);
  for (unsigned int i = 0; children && i < children->getCount() && !m_interface; ++i) {
    auto* interface = OSDynamicCast(IOUSBHostInterface, children->getObject(i));
    if (interface && interface->getInterfaceDescriptor()->bInterfaceNumber == m_interfaceNumber) {
      interface->retain();
      m_interface = interface;
    }
  }
  if (children) children->release();
  if (!m_interface || !m_interface->open(this)) {
    OSSafeReleaseNULL(m_interface);
    freeTransferParametersArray();
    return false;
  }
  return true;
}

IOReturn VelmorUSBAudioStream3::allocateTransferParametersArray() {
  const UInt32 lists = getNumUSBFrameLists();
  if (!m_transferDescriptors) {
    m_transferDescriptors =
        static_cast<IOSubMemoryDescriptor**>(IOMallocZero(lists * sizeof(IOSubMemoryDescriptor*)));
  }
  if (!m_completions) {
    m_completions = static_cast<IOUSBHostIsochronousCompletion*>(
        IOMallocZero(lists * sizeof(IOUSBHostIsochronousCompletion)));
  }
  if (!m_startFrames) m_startFrames = static_cast<UInt64*>(IOMallocZero(lists * sizeof(UInt64)));
  return m_transferDescriptors && m_completions && m_startFrames ? kIOReturnSuccess
                                                                 : kIOReturnNoMemory;
}

void VelmorUSBAudioStream3::freeTransferParametersArray() {
  const UInt32 lists = getNumUSBFrameLists();
  if (m_startFrames) IOFree(m_startFrames, lists * sizeof(UInt64));
  if (m_completions) IOFree(m_completions, lists * sizeof(IOUSBHostIsochronousCompletion));
  m_startFrames = nullptr;
  m_completions = nullptr;
  if (m_transferDescriptors) {
    freeTransferBufferDescriptors();
    IOFree(m_transferDescriptors, lists * sizeof(IOSubMemoryDescriptor*));
    m_transferDescriptors = nullptr;
  }
}

void VelmorUSBAudioStream3::freeTransferBufferDescriptors() {
  for (UInt32 i = 0; m_transferDescriptors && i < getNumUSBFrameLists(); ++i) {
    OSSafeReleaseNULL(m_transferDescriptors[i]);
  }
}

void VelmorUSBAudioStream3::free() {
  freeSampleBuffer();
  freeUSBIOBuffer();
  freeTransferParametersArray();
  if (m_frameRecords) IOFree(m_frameRecords, m_frameRecordBytes);
  m_frameRecords = nullptr;
  OSSafeReleaseNULL(m_interface);
  freeCore();
  if (m_pipeLock) IOLockFree(m_pipeLock);
  m_pipeLock = nullptr;
  IOService::free();
}

void VelmorUSBAudioStream3::freeCore() {
  OSSafeReleaseNULL(m_availableFormats);
  if (formats_) IOFree(formats_, formatCount_ * sizeof(AvailableFormat));
  formats_ = nullptr;
  formatCount_ = 0;
}

bool VelmorUSBAudioStream3::willTerminate(IOService* provider, IOOptionBits options) {
  if (m_interface) {
    freePipe();
    if (m_interface->isOpen(this)) m_interface->close(this);
    OSSafeReleaseNULL(m_interface);
  }
  return IOService::willTerminate(provider, options);
}

void VelmorUSBAudioStream3::stop(IOService* provider) {
  freeSampleBuffer();
  IOService::stop(provider);
}

void VelmorUSBAudioStream3::setSampleBuffer(void* pointer, UInt32 size) {
  m_ring = static_cast<UInt8*>(pointer);
  m_ringBytes = pointer ? size : 0;
  if (pointer) eraseSampleBuffer();
}

void VelmorUSBAudioStream3::eraseSampleBuffer() {
  if (m_ring && getSizeOfSampleBuffer()) std::memset(m_ring, 0, getSizeOfSampleBuffer());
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
  if (!m_interface || !device() || !configuration ||
      !streamingInterface(m_interfaceNumber, m_alternateSetting)) {
    return kIOReturnError;
  }
  const IOUSBConfigurationDescriptor* descriptor = m_interface->getConfigurationDescriptor();
  const IOUSBInterfaceDescriptor* setting = m_interface->getInterfaceDescriptor();
  const UInt8 wanted =
      getDirection() == kIODirectionIn ? kIOUSBEndpointDirectionIn : kIOUSBEndpointDirectionOut;
  const IOUSBEndpointDescriptor* found = nullptr;
  for (const IOUSBEndpointDescriptor* endpoint =
           StandardUSB::getNextEndpointDescriptor(descriptor, setting, nullptr);
       endpoint && !found;
       endpoint = StandardUSB::getNextEndpointDescriptor(
           descriptor, setting, reinterpret_cast<const IOUSBDescriptorHeader*>(endpoint))) {
    if (StandardUSB::getEndpointType(endpoint) == kIOUSBEndpointTypeIsochronous &&
        StandardUSB::getEndpointDirection(endpoint) == wanted) {
      found = endpoint;
    }
  }
  if (!found) return kIOReturnError;
  IOUSBHostPipe* pipe = m_interface->copyPipe(StandardUSB::getEndpointAddress(found));
  if (!pipe) return kIOReturnError;
  IOLockLock(m_pipeLock);
  __atomic_store_n(&m_pipe, pipe, __ATOMIC_SEQ_CST);
  IOLockUnlock(m_pipeLock);
  return kIOReturnSuccess;
}

IOUSBHostPipe* VelmorUSBAudioStream3::retainPipe() {
  IOLockLock(m_pipeLock);
  IOUSBHostPipe* pipe = m_pipe;
  if (pipe) pipe->retain();
  IOLockUnlock(m_pipeLock);
  return pipe;
}

void VelmorUSBAudioStream3::freePipe() {
  if (!m_pipeLock) return;
  IOLockLock(m_pipeLock);
  IOUSBHostPipe* pipe = m_pipe;
  __atomic_store_n(&m_pipe, nullptr, __ATOMIC_SEQ_CST);
  IOLockUnlock(m_pipeLock);
  if (!pipe) return;
  if (getDirection() != kIODirectionIn) {
    // The output lets its queued lists play out before it aborts them.
    const UInt32 waitMs = getNumUSBFramesPerList() * getNumOfPrepareUSBFrameLists();
    for (int i = 0; i < kOutputDrainTries && getOutstandingLists() > 0; ++i) IOSleep(waitMs);
  }
  pipe->abort(0, kIOReturnAborted);
  pipe->release();
}

bool VelmorUSBAudioStream3::completionsStop() const {
  if (!m_engine || (m_engine->getFlags() & kVelmorEngineStopping)) return true;
  VelmorUSBAudioStreamDevice* owner = device();
  return owner && owner->hasStreamError();
}

// Alternate settings.

IOReturn VelmorUSBAudioStream3::setCurrentAlternateInterface() {
  if (!m_interface) return kIOReturnError;
  return m_interface->selectAlternateSetting(m_alternateSetting);
}

IOReturn VelmorUSBAudioStream3::selectAlternateSettingReopening(UInt8 alternateSetting) {
  IOReturn result = m_interface->selectAlternateSetting(alternateSetting);
  if (result != kIOReturnExclusiveAccess) return result;
  if (m_interface->isOpen(this)) return kIOReturnExclusiveAccess;
  m_interface->open(this);
  return m_interface->selectAlternateSetting(alternateSetting);
}

IOReturn VelmorUSBAudioStream3::setRootAlternateInterface() {
  if (!m_interface) return kIOReturnError;
  return selectAlternateSettingReopening(0);
}

bool VelmorUSBAudioStream3::isValidAlternateSetting(UInt8 alternateSetting) {
  if (!m_interface) return false;
  const bool valid = m_interface->selectAlternateSetting(alternateSetting) == kIOReturnSuccess;
  if (valid) m_validAlternateSetting = alternateSetting;
  selectAlternateSettingReopening(0);
  return valid;
}

IOReturn VelmorUSBAudioStream3::getValidAlternateSetting(UInt8* alternateSetting) {
  if (!alternateSetting) return kIOReturnBadArgument;
  *alternateSetting = 0;
  VelmorUSBAudioStreamDevice* owner = device();
  VelmorUSBAudioConfiguration3* configuration = getConfiguration();
  if (!owner || !configuration) return kIOReturnError;
  UInt8 bitmap = 0;
  const IOReturn result = owner->getValidAlternateSettingsControl(m_interfaceNumber, 0, &bitmap);
  if (result != kIOReturnSuccess) return result;
  const UInt8 valid = VelmorUSBAudioStreamSizing::lowestValidAlternateSetting(
      bitmap, configuration->getNumAlternateSettings(m_interfaceNumber));
  if (valid) m_validAlternateSetting = valid;
  *alternateSetting = valid;
  return kIOReturnSuccess;
}

// Frame records and format changes.

IOReturn VelmorUSBAudioStream3::reallocateUSBIsochronousFrames(UInt8 interfaceNumber,
                                                               UInt8 alternateSetting) {
  VelmorUSBAudioStreamInterface3* streaming = streamingInterface(interfaceNumber, alternateSetting);
  if (!device() || !streaming) return kIOReturnError;
  m_transactionsPerFrame = streaming->getTransactionsPerUSBFrame(m_speed);
  const UInt32 records = getNumUSBFramesPerList() * m_transactionsPerFrame;
  if ((records != m_recordsPerList || alternateSetting == 0) && m_frameRecords) {
    IOFree(m_frameRecords, m_frameRecordBytes);
    m_frameRecords = nullptr;
    m_frameRecordBytes = 0;
  }
  m_recordsPerList = records;
  if (alternateSetting != 0 && !m_frameRecords) {
    const UInt32 bytes = getNumUSBFrameLists() * records * sizeof(IOUSBHostIsochronousFrame);
    m_frameRecords = static_cast<IOUSBHostIsochronousFrame*>(IOMallocZero(bytes));
    if (!m_frameRecords) return kIOReturnNoMemory;
    m_frameRecordBytes = bytes;
  }
  return kIOReturnSuccess;
}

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

IOReturn VelmorUSBAudioStream3::performFormatChange(const IOAudioStreamFormat* format,
                                                    const IOAudioSampleRate* rate,
                                                    UInt32 ringFrames) {
  if (!m_engine || !device() || !getConfiguration()) return kIOReturnError;
  UInt8 interfaceNumber = m_interfaceNumber;
  UInt8 alternateSetting = m_alternateSetting;
  if (format) {
    interfaceNumber = static_cast<UInt8>(format->fDriverTag & 0xFF);
    alternateSetting = static_cast<UInt8>((format->fDriverTag >> 8) & 0xFF);
    setFormat(format, false);
    if (m_recoveryFlags & kRecoveryFormatPerAlternateSetting) {
      m_savedFormat = *format;
      if (m_validAlternateSetting && m_validAlternateSetting != alternateSetting) {
        alternateSetting = m_validAlternateSetting;
      }
    }
  } else if (alternateSetting == 0) {
    // A stream whose format was set before any change still stands at the
    // zero-bandwidth setting: the format's own setting is the one to run.
    interfaceNumber = static_cast<UInt8>(format_.fDriverTag & 0xFF);
    alternateSetting = static_cast<UInt8>((format_.fDriverTag >> 8) & 0xFF);
  }
  VelmorUSBAudioStreamInterface3* streaming = streamingInterface(interfaceNumber, alternateSetting);
  UInt32 currentRate = m_currentRate;
  if (rate && rate->whole != m_currentRate) {
    const IOReturn result = changeRate(&streaming, interfaceNumber, &alternateSetting, rate->whole);
    // A failed change keeps the rate the device still runs at.
    if (result != kIOReturnSuccess) return result;
    currentRate = rate->whole;
  }
  if (!streaming) return kIOReturnError;
  const IOReturn frames = reallocateUSBIsochronousFrames(interfaceNumber, alternateSetting);
  if (frames != kIOReturnSuccess) return frames;
  m_currentRate = currentRate;
  m_interfaceNumber = interfaceNumber;
  m_alternateSetting = alternateSetting;
  m_alternateChannels =
      m_ringHoldsAlternateChannels ? streaming->getChannels() : format_.fNumChannels;
  m_bytesPerSampleFrame = (format_.fBitWidth / 8) * m_alternateChannels;
  m_nominalBytesPerTransaction = m_transactionsPerFrame ? m_currentRate * m_bytesPerSampleFrame /
                                                              (m_transactionsPerFrame * 1000)
                                                        : 0;
  m_ringSize = m_bytesPerSampleFrame * ringFrames;
  m_transactionCapacity = VelmorUSBAudioStreamSizing::transactionCapacity(
      streaming->getMaxPacketSize(), streaming->getBytesPerInterval(), m_speed);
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
  OSDictionary* dictionary = createDictionaryFromFormat(format, nullptr);
  if (!dictionary) return kIOReturnError;
  const IOReturn result = setFormat(format, dictionary, callDriver);
  dictionary->release();
  return result;
}

IOReturn VelmorUSBAudioStream3::setFormatCore(const IOAudioStreamFormat* format,
                                              OSDictionary* dictionary, bool callDriver) {
  if (!format || !dictionary) return kIOReturnBadArgument;
  IOAudioStreamFormat copy = *format;
  const IOAudioSampleRate* engineRate = m_engine->getSampleRate();
  IOAudioSampleRate rate = *engineRate;
  auto* rateDictionary = OSDynamicCast(OSDictionary, dictionary->getObject("IOAudioSampleRate"));
  if (rateDictionary) m_engine->createSampleRateFromDictionary(rateDictionary, &rate);
  if (!validateFormat(&copy, &rate)) return kIOReturnBadArgument;
  const bool newRate =
      rateDictionary && (rate.whole != engineRate->whole || rate.fraction != engineRate->fraction);
  if (callDriver) {
    const IOReturn result = m_engine->performFormatChange(this, &copy, newRate ? &rate : nullptr);
    if (result != kIOReturnSuccess) return result;
  }
  format_ = copy;
  OSDictionary* published = createDictionaryFromFormat(&copy, nullptr);
  if (!published) return kIOReturnError;
  setProperty("IOAudioStreamFormat", published);
  published->release();
  if (newRate) m_engine->setSampleRate(&rate);
  return kIOReturnSuccess;
}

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
  OSArray* copy =
      m_availableFormats ? OSArray::withArray(m_availableFormats) : OSArray::withCapacity(1);
  if (copy) {
    copy->setObject(entry);
    setProperty("IOAudioStreamAvailableFormats", copy);
    OSSafeReleaseNULL(m_availableFormats);
    m_availableFormats = copy;
  }
  entry->release();
}

void VelmorUSBAudioStream3::clearAvailableFormats() {
  OSArray* empty = OSArray::withCapacity(1);
  if (!empty) return;
  setProperty("IOAudioStreamAvailableFormats", empty);
  OSSafeReleaseNULL(m_availableFormats);
  m_availableFormats = empty;
  if (formats_) IOFree(formats_, formatCount_ * sizeof(AvailableFormat));
  formats_ = nullptr;
  formatCount_ = 0;
}

void VelmorUSBAudioStream3::setSavedFormat(const IOAudioStreamFormat* format) {
  if (format) m_savedFormat = *format;
}

void VelmorUSBAudioStream3::replaceAvailableFormats(UInt32 channels, UInt32 tag) {
  clearAvailableFormats();
  IOAudioStreamFormat format = m_savedFormat;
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

bool VelmorUSBAudioStream3::takeAlternateSettingForRate(UInt32 rate, UInt8* taken) {
  VelmorUSBAudioStreamDevice* owner = device();
  VelmorUSBAudioConfiguration3* configuration = getConfiguration();
  if (!owner || !configuration) return false;
  if (auto* control = OSDynamicCast(VelmorUSBAudio0200ControlInterface3,
                                    configuration->getControlInterface())) {
    if (!control->isAvailableSampleRate(owner, rate)) return false;
    if (rate != m_currentRate && control->setCurrentSampleRate(owner, rate) != kIOReturnSuccess) {
      return false;
    }
    UInt8 alternate = 0;
    if (getValidAlternateSetting(&alternate) != kIOReturnSuccess) return false;
    if (!OSDynamicCast(VelmorUSBAudio0200StreamInterface3,
                       streamingInterface(m_interfaceNumber, alternate))) {
      return false;
    }
    *taken = alternate;
    return true;
  }
  UInt8 lastEndpoint = 0;
  const UInt32 count = configuration->getNumAlternateSettings(m_interfaceNumber);
  for (UInt32 alternate = 0; alternate < count; ++alternate) {
    VelmorUSBAudioStreamInterface3* streaming =
        streamingInterface(m_interfaceNumber, static_cast<UInt8>(alternate));
    if (!streaming || !streaming->isAvailableSampleRate(rate)) continue;
    if (rate != m_currentRate) {
      UInt8 endpoint = 0;
      if (!streaming->findEndpointAddress(&endpoint)) continue;
      if (endpoint != lastEndpoint) {
        if (owner->setDeviceSampleRate(rate, endpoint, true) != kIOReturnSuccess) continue;
        lastEndpoint = endpoint;
      }
    }
    if (isValidAlternateSetting(static_cast<UInt8>(alternate))) {
      *taken = static_cast<UInt8>(alternate);
      return true;
    }
  }
  return false;
}

IOReturn VelmorUSBAudioStream3::setFormat(const IOAudioStreamFormat* format,
                                          OSDictionary* dictionary, bool callDriver) {
  if (!(m_recoveryFlags & kRecoveryFormatPerAlternateSetting)) {
    return setFormatCore(format, dictionary, callDriver);
  }
  if (!format || !dictionary) return kIOReturnBadArgument;
  auto* rateDictionary = OSDynamicCast(OSDictionary, dictionary->getObject("IOAudioSampleRate"));
  if (!rateDictionary) {
    if (format->fNumChannels != m_alternateChannels) {
      replaceAvailableFormats(format->fNumChannels, format->fDriverTag);
    }
    return setFormatCore(format, dictionary, callDriver);
  }
  IOAudioSampleRate rate{0, 0};
  m_engine->createSampleRateFromDictionary(rateDictionary, &rate);
  UInt8 alternate = 0;
  if (!takeAlternateSettingForRate(rate.whole, &alternate)) {
    return setFormatCore(format, dictionary, callDriver);
  }
  VelmorUSBAudioStreamInterface3* streaming = streamingInterface(m_interfaceNumber, alternate);
  const UInt32 channels = streaming ? streaming->getChannels() : format->fNumChannels;
  const UInt32 tag = driverTag(alternate, m_interfaceNumber);
  bool change = false;
  if (channels != m_alternateChannels || alternate != m_alternateSetting) {
    replaceAvailableFormats(channels, tag);
    change = true;
  } else {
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
  if (owner->raiseStreamError()) owner->eraseOutputSampleBuffer();
  if (m_recoveryFlags & kRecoveryOneShotAfterWake) m_engine->stopAudioEngineOneShot();
}
