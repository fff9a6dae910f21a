#include "VelmorUSBAudioOutputStream3.h"

#include <IOKit/IOLib.h>
#include <IOKit/usb/IOUSBHostPipe.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStreamDevice.h"
#include "VelmorUSBAudioStreamEngine.h"
#include "VelmorUSBAudioStreamSizing.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioOutputStream3, VelmorUSBAudioStream3)

namespace {

constexpr IOReturn kRecordPending = static_cast<IOReturn>(0xFFFFFFFF);
constexpr UInt32 kFramesAheadAtStart = 4;

}  // namespace

bool VelmorUSBAudioOutputStream3::initWithAudioEngine(
    VelmorUSBAudioStreamEngine* engine, const IOUSBInterfaceDescriptor* interfaceDescriptor,
    UInt32 direction, UInt32 startChannel, const char* name, OSDictionary* properties) {
  return VelmorUSBAudioStream3::initWithAudioEngine(engine, interfaceDescriptor, direction,
                                                    startChannel, name, properties);
}

UInt32 VelmorUSBAudioOutputStream3::largestListSampleFrames() const {
  // Each record one sample frame above the nominal share, and one more per
  // frame while a start adjustment runs.
  return static_cast<UInt32>(UInt64{kFramesPerList} * m_currentRate / 1000) + m_recordsPerList +
         kFramesPerList;
}

IOReturn VelmorUSBAudioOutputStream3::allocateUSBIOBuffer() {
  m_extensionSize = std::min(largestListSampleFrames() * m_bytesPerSampleFrame, m_ringSize);
  setProperty("SizeOfExtendSampleBuffer", m_extensionSize, 32);
  if (!m_interface) return kIOReturnNoMemory;
  m_ioBuffer = m_interface->createIOBuffer(kIODirectionOut | kIOMemoryKernelUserShared,
                                           m_ringSize + m_extensionSize);
  return m_ioBuffer ? kIOReturnSuccess : kIOReturnNoMemory;
}

void VelmorUSBAudioOutputStream3::freeUSBIOBuffer() {
  OSSafeReleaseNULL(m_ioBuffer);
}

IOReturn VelmorUSBAudioOutputStream3::allocateTransferBufferDescriptors() {
  if (!m_transferDescriptors) return kIOReturnNoMemory;
  for (UInt32 i = 0; i < kLists; ++i) {
    if (m_transferDescriptors[i]) return kIOReturnError;
    auto* descriptor = new IOSubMemoryDescriptor;
    if (!descriptor->init()) {
      descriptor->release();
      return kIOReturnNoMemory;
    }
    m_transferDescriptors[i] = descriptor;
  }
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioOutputStream3::allocateSampleBuffer() {
  void* bytes = m_ioBuffer ? m_ioBuffer->getBytesNoCopy() : nullptr;
  if (!bytes) return kIOReturnNoMemory;
  setSampleBuffer(bytes, m_ringSize);
  if (VelmorUSBAudioStreamDevice* owner = device()) owner->setSampleBufferUSD(m_ioBuffer, 0);
  m_ioBuffer->retain();
  m_ringHeld = true;
  return kIOReturnSuccess;
}

void VelmorUSBAudioOutputStream3::freeSampleBuffer() {
  if (!m_ringHeld) return;
  if (VelmorUSBAudioStreamDevice* owner = device()) owner->setSampleBufferUSD(nullptr, 0);
  setSampleBuffer(nullptr, 0);
  m_ringHeld = false;
  m_ioBuffer->release();
}

void VelmorUSBAudioOutputStream3::eraseSampleBuffer() {
  if (m_ioBuffer && m_ioBuffer->getBytesNoCopy()) {
    std::memset(m_ioBuffer->getBytesNoCopy(), 0, m_ioBuffer->getLength());
  }
}

void VelmorUSBAudioOutputStream3::updateThresholdSamples() {
  m_thresholdSamples = VelmorUSBAudioStreamSizing::thresholdSamples(m_currentRate);
}

void VelmorUSBAudioOutputStream3::updateMaxSamplesPerList() {
  const bool byEntries = m_outputsFollowInput || (m_recoveryFlags & kRecoveryMaxSamplesByEntries);
  m_maxSamplesPerList = VelmorUSBAudioStreamSizing::maxSamplesPerList(m_currentRate, kFramesPerList,
                                                                      m_recordsPerList, byEntries);
}

void VelmorUSBAudioOutputStream3::prepareIsochronousStream(bool inputAsynchronous) {
  m_plannedOffset = 0;
  m_clearedUpTo = 0;
  m_nextFirstFrame = 0;
  setStarted(false);
  m_ringPosition = 0;
  m_nextListIndex = 0;
  m_remainder = 0;
  m_inputAsynchronous = inputAsynchronous;
  m_remainingAdjust = m_adjustStartSamples;
  updateThresholdSamples();
  updateMaxSamplesPerList();
  __atomic_store_n(&m_outstanding, 0, __ATOMIC_SEQ_CST);
}

IOReturn VelmorUSBAudioOutputStream3::startIsochronousStream(SInt32* listIndex,
                                                             UInt64 frameNumber) {
  if (m_recoveryFlags & kRecoveryOutputDriftCheck) updateThresholdSamples();
  if (*listIndex < 0 || *listIndex >= static_cast<SInt32>(kLists)) {
    *listIndex = -1;
    return kIOReturnSuccess;
  }
  const IOReturn result =
      prepareAndWriteStream(static_cast<UInt64>(*listIndex), frameNumber, !m_outputsFollowInput);
  ++*listIndex;
  if (*listIndex == static_cast<SInt32>(kLists) ||
      *listIndex == static_cast<SInt32>(kListsAtStart)) {
    *listIndex = -1;
  }
  return result;
}

const IOUSBHostIsochronousFrame* VelmorUSBAudioOutputStream3::getListRecords(
    UInt32 listIndex) const {
  return m_frameRecords && listIndex < kLists ? &m_frameRecords[listIndex * m_recordsPerList]
                                              : nullptr;
}

IOSubMemoryDescriptor* VelmorUSBAudioOutputStream3::getListDescriptor(UInt32 listIndex) const {
  return m_transferDescriptors && listIndex < kLists ? m_transferDescriptors[listIndex] : nullptr;
}

IOReturn VelmorUSBAudioOutputStream3::prepareAndWriteStream(UInt64 listIndex, UInt64 frameNumber,
                                                            bool useAdjustedInput) {
  const UInt32 offset = m_plannedOffset;
  if (!m_engine || !m_recordsPerList || !m_transactionsPerFrame || !m_bytesPerSampleFrame ||
      m_recordsPerList > std::size(m_planned)) {
    return kIOReturnError;
  }
  if (listIndex >= kLists || !m_frameRecords || !m_transferDescriptors[listIndex]) {
    return kIOReturnNoMemory;
  }
  m_completions[listIndex] = {this, writeCompletionAction, reinterpret_cast<void*>(listIndex)};
  IOUSBHostIsochronousFrame* records = &m_frameRecords[listIndex * m_recordsPerList];
  const UInt64 input = useAdjustedInput
                           ? m_engine->getAdjustInputSamples(frameNumber + kFramesPerList - 1)
                           : __atomic_load_n(&m_engine->m_inputSamples, __ATOMIC_SEQ_CST);
  const UInt64 available =
      input - __atomic_load_n(&m_engine->m_outputSamplesPrepared, __ATOMIC_SEQ_CST);
  UInt32 total = 0;
  const bool fromInput = m_outputsFollowInput || (isStarted() && m_inputAsynchronous);
  if (fromInput) {
    const UInt64 byCapacity =
        UInt64{m_transactionCapacity / m_bytesPerSampleFrame} * m_recordsPerList;
    const auto n =
        static_cast<UInt32>(std::min({available, byCapacity, UInt64{m_maxSamplesPerList}}));
    VelmorUSBAudioStreamSizing::planFromInput(n, m_recordsPerList, &m_remainder, m_planned);
  } else {
    VelmorUSBAudioStreamSizing::planNominal(m_currentRate, m_transactionsPerFrame, kFramesPerList,
                                            &m_remainder, &m_remainingAdjust, m_planned);
  }
  for (UInt32 k = 0; k < m_recordsPerList; ++k) {
    const UInt32 bytes = m_planned[k] * m_bytesPerSampleFrame;
    records[k].status = kRecordPending;
    records[k].requestCount = bytes;
    records[k].completeCount = 0;
    m_plannedOffset += bytes;
    if (m_plannedOffset >= m_ringSize && m_ringSize) m_plannedOffset -= m_ringSize;
    total += bytes;
  }
  if (fromInput) {
    __atomic_add_fetch(&m_engine->m_outputSamplesPrepared, total / m_bytesPerSampleFrame,
                       __ATOMIC_SEQ_CST);
  }
  if (m_nextFirstFrame == 0) {
    m_nextFirstFrame = m_outputsFollowInput
                           ? frameNumber
                           : frameNumber + kFramesAheadAtStart * m_transactionsPerFrame;
  }
  const UInt64 firstFrame = m_nextFirstFrame;
  m_startFrames[listIndex] = firstFrame;
  IOUSBHostPipe* pipe = retainPipe();
  if (!pipe) return kIOReturnAborted;
  if (!m_ioBuffer) {
    pipe->release();
    return kIOReturnNoMemory;
  }
  IOSubMemoryDescriptor* descriptor = m_transferDescriptors[listIndex];
  if (!descriptor->initSubRange(m_ioBuffer, offset, total, kIODirectionOut)) {
    pipe->release();
    return kIOReturnNoMemory;
  }
  __atomic_add_fetch(&m_outstanding, 1, __ATOMIC_SEQ_CST);
  const IOReturn result =
      pipe->io(descriptor, records, m_recordsPerList, firstFrame, &m_completions[listIndex]);
  pipe->release();
  if (result != kIOReturnSuccess) {
    __atomic_sub_fetch(&m_outstanding, 1, __ATOMIC_SEQ_CST);
    return result;
  }
  m_nextListIndex = listIndex + 1 == kLists ? 0 : listIndex + 1;
  m_nextFirstFrame = firstFrame + kFramesPerList;
  listSubmitted(offset, total);
  return kIOReturnSuccess;
}

void VelmorUSBAudioOutputStream3::writeCompletionAction(void* owner, void* parameter,
                                                        IOReturn status,
                                                        IOUSBHostIsochronousFrame* records) {
  auto* stream = OSDynamicCast(VelmorUSBAudioOutputStream3, static_cast<OSObject*>(owner));
  if (stream && records) stream->writeCompletion(parameter, status, records);
}

void VelmorUSBAudioOutputStream3::completionStarts() {
  // Every list planned from the first completion on follows the input.
  setStarted(true);
  clearPlayedAudio();
}

void VelmorUSBAudioOutputStream3::clearPlayedAudio() {
  if (!m_ring || m_ringPosition == m_clearedUpTo) return;
  if (m_ringPosition > m_clearedUpTo) {
    std::memset(m_ring + m_clearedUpTo, 0, m_ringPosition - m_clearedUpTo);
  } else {
    std::memset(m_ring + m_clearedUpTo, 0, m_ringSize + m_extensionSize - m_clearedUpTo);
    std::memset(m_ring, 0, m_ringPosition);
  }
  m_clearedUpTo = m_ringPosition;
}

void VelmorUSBAudioOutputStream3::writeCompletion(void* parameter, IOReturn status,
                                                  IOUSBHostIsochronousFrame* records) {
  __atomic_sub_fetch(&m_outstanding, 1, __ATOMIC_SEQ_CST);
  const auto listIndex = reinterpret_cast<UInt64>(parameter);
  if (completionsStop() || !hasPipe() || listIndex >= kLists) return;
  bool erroneous = false;
  if (!velmorIsAcceptedStreamStatus(status)) {
    IOLog("[* R O %d, 0x%x *]\n", m_places.list, status);
    erroneous = true;
  }
  completionStarts();
  UInt64 sent = 0;
  for (UInt32 k = 0; k < m_recordsPerList; ++k) {
    const IOUSBHostIsochronousFrame& record = records[k];
    m_ringPosition += record.requestCount;
    if (m_ringPosition >= m_ringSize && m_ringSize) m_ringPosition -= m_ringSize;
    if (velmorIsAcceptedStreamStatus(record.status)) {
      sent += record.completeCount;
    } else {
      IOLog("[* R O %d, 0x%x *]\n", m_places.record, record.status);
      erroneous = true;
    }
  }
  const UInt64 completed = __atomic_add_fetch(&m_engine->m_outputSamplesCompleted,
                                              sent / m_bytesPerSampleFrame, __ATOMIC_SEQ_CST);
  if (m_recoveryFlags & kRecoveryOutputDriftCheck) {
    const UInt64 input =
        m_engine->getAdjustInputSamples(m_startFrames[listIndex] + kFramesPerList - 1);
    const UInt64 drift = completed > input ? completed - input : input - completed;
    if (drift > m_thresholdSamples) {
      IOLog("[* R O %d *]\n", m_places.drift);
      setStreamingErrorFlag();
    }
  }
  if (erroneous) {
    setStreamingErrorFlag();
    return;
  }
  VelmorUSBAudioStreamDevice* owner = device();
  if (owner && owner->hasStreamError()) return;
  const IOReturn result = prepareAndWriteStream(m_nextListIndex, m_startFrames[listIndex], true);
  if (result != kIOReturnSuccess) {
    IOLog("[* R O %d, 0x%x *]\n", m_places.resubmission, result);
    setStreamingErrorFlag();
  }
}
