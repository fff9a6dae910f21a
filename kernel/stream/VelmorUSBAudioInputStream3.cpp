#include "VelmorUSBAudioInputStream3.h"

#include <IOKit/IOLib.h>
#include <IOKit/usb/IOUSBHostPipe.h>

#include <algorithm>
#include <cstring>

#include "USDStatusBlock.h"
#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioRecoveryFlags.h"
#include "VelmorUSBAudioStreamDevice.h"
#include "VelmorUSBAudioStreamEngine.h"
#include "VelmorUSBAudioStreamSizing.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioInputStream3, VelmorUSBAudioStream3)

namespace {

constexpr IOReturn kRecordPending = static_cast<IOReturn>(0xFFFFFFFF);
constexpr UInt32 kEnvelopeHead = 8;
constexpr UInt32 kFramesAheadAtStart = 4;

}  // namespace

bool VelmorUSBAudioInputStream3::initWithAudioEngine(
    VelmorUSBAudioStreamEngine* engine, const IOUSBInterfaceDescriptor* interfaceDescriptor,
    UInt32 direction, UInt32 startChannel, const char* name, OSDictionary* properties) {
  m_lastCompletedList = -1;
  m_streamLock = IOLockAlloc();
  if (!m_streamLock) return false;
  return VelmorUSBAudioStream3::initWithAudioEngine(engine, interfaceDescriptor, direction,
                                                    startChannel, name, properties);
}

void VelmorUSBAudioInputStream3::free() {
  if (m_streamLock) IOLockFree(m_streamLock);
  m_streamLock = nullptr;
  VelmorUSBAudioStream3::free();
}

IOReturn VelmorUSBAudioInputStream3::allocateUSBIOBuffer() {
  if (!getConfiguration() || !streamingInterface(m_interfaceNumber, m_alternateSetting)) {
    return kIOReturnError;
  }
  m_slotSize = m_transactionCapacity;
  m_bytesPerList = m_slotSize * m_recordsPerList;
  m_ioBufferSize = kLists * m_bytesPerList;
  if (!m_interface) return kIOReturnError;
  m_ioBuffer = m_interface->createIOBuffer(kIODirectionIn, m_ioBufferSize);
  if (!m_ioBuffer) return kIOReturnNoMemory;
  m_ioBytes = static_cast<UInt8*>(m_ioBuffer->getBytesNoCopy());
  if (!m_ioBytes) {
    OSSafeReleaseNULL(m_ioBuffer);
    return kIOReturnError;
  }
  return kIOReturnSuccess;
}

void VelmorUSBAudioInputStream3::freeUSBIOBuffer() {
  OSSafeReleaseNULL(m_ioBuffer);
  m_ioBytes = nullptr;
}

IOReturn VelmorUSBAudioInputStream3::allocateTransferBufferDescriptors() {
  if (!m_transferDescriptors) return kIOReturnNoMemory;
  for (UInt32 i = 0; i < kLists; ++i) {
    if (m_transferDescriptors[i]) return kIOReturnError;
    m_transferDescriptors[i] = IOSubMemoryDescriptor::withSubRange(m_ioBuffer, i * m_bytesPerList,
                                                                   m_bytesPerList, kIODirectionIn);
    if (!m_transferDescriptors[i]) return kIOReturnNoMemory;
  }
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioInputStream3::allocateSampleBuffer() {
  VelmorUSBAudioStreamDevice* owner = device();
  if (!m_interface || !owner) return kIOReturnNoMemory;
  m_ringBuffer =
      m_interface->createIOBuffer(kIODirectionIn | kIOMemoryKernelUserShared, m_ringSize);
  if (!m_ringBuffer || !m_ringBuffer->getBytesNoCopy()) {
    OSSafeReleaseNULL(m_ringBuffer);
    return kIOReturnNoMemory;
  }
  m_ringBytesPointer = static_cast<UInt8*>(m_ringBuffer->getBytesNoCopy());
  setSampleBuffer(m_ringBytesPointer, m_ringSize);
  owner->setSampleBufferUSD(m_ringBuffer, kIODirectionIn);
  return kIOReturnSuccess;
}

void VelmorUSBAudioInputStream3::freeSampleBuffer() {
  if (!m_ringBuffer) return;
  if (VelmorUSBAudioStreamDevice* owner = device())
    owner->setSampleBufferUSD(nullptr, kIODirectionIn);
  setSampleBuffer(nullptr, 0);
  m_ringBytesPointer = nullptr;
  OSSafeReleaseNULL(m_ringBuffer);
}

void VelmorUSBAudioInputStream3::prepareIsochronousStream(bool inputAsynchronous) {
  IOLockLock(m_streamLock);
  m_lastCompletedList = -1;
  m_nextFirstFrame = 0;
  setStarted(false);
  m_ringPosition = 0;
  m_nextListIndex = 0;
  m_inputAsynchronous = inputAsynchronous;
  __atomic_store_n(&m_outstanding, 0, __ATOMIC_SEQ_CST);
  __atomic_store_n(&m_outputStartState, kWaitingForData, __ATOMIC_SEQ_CST);
  m_outputStartFrames = 0;
  m_framesPerOutputStart = 0;
  m_outputListsToStart = 0;
  IOLockUnlock(m_streamLock);
}

void VelmorUSBAudioInputStream3::setOutputStart(UInt32 framesPerStart, UInt32 lists) {
  m_framesPerOutputStart = framesPerStart;
  m_outputListsToStart = lists;
}

IOReturn VelmorUSBAudioInputStream3::startIsochronousStream(SInt32* listIndex, UInt64 frameNumber) {
  if (*listIndex < 0 || *listIndex >= static_cast<SInt32>(kLists)) {
    *listIndex = -1;
    return kIOReturnSuccess;
  }
  const IOReturn result = prepareAndReadStream(static_cast<UInt64>(*listIndex), frameNumber);
  ++*listIndex;
  if (*listIndex == static_cast<SInt32>(kLists) ||
      *listIndex == static_cast<SInt32>(kListsAtStart)) {
    *listIndex = -1;
  }
  return result;
}

IOReturn VelmorUSBAudioInputStream3::prepareAndReadStream(UInt64 listIndex, UInt64 frameNumber) {
  if (listIndex >= kLists || !m_frameRecords || !m_transferDescriptors[listIndex]) {
    return kIOReturnNoMemory;
  }
  m_completions[listIndex] = {this, readCompletionAction, reinterpret_cast<void*>(listIndex)};
  IOUSBHostIsochronousFrame* records = &m_frameRecords[listIndex * m_recordsPerList];
  IOLockLock(m_streamLock);
  for (UInt32 k = 0; k < m_recordsPerList; ++k) {
    __atomic_store_n(&records[k].status, kRecordPending, __ATOMIC_RELAXED);
    records[k].requestCount = m_slotSize;
    __atomic_store_n(&records[k].completeCount, 0u, __ATOMIC_RELAXED);
  }
  if (m_nextFirstFrame == 0)
    m_nextFirstFrame = frameNumber + kFramesAheadAtStart * m_transactionsPerFrame;
  const UInt64 firstFrame = m_nextFirstFrame;
  m_startFrames[listIndex] = firstFrame;
  IOLockUnlock(m_streamLock);
  IOUSBHostPipe* pipe = retainPipe();
  if (!pipe) return kIOReturnAborted;
  // Counted before the list can complete on the pipe's context.
  __atomic_add_fetch(&m_outstanding, 1, __ATOMIC_SEQ_CST);
  const IOReturn result = pipe->io(m_transferDescriptors[listIndex], records, m_recordsPerList,
                                   firstFrame, &m_completions[listIndex]);
  pipe->release();
  if (result != kIOReturnSuccess) {
    __atomic_sub_fetch(&m_outstanding, 1, __ATOMIC_SEQ_CST);
    return result;
  }
  IOLockLock(m_streamLock);
  m_nextListIndex = listIndex + 1 == kLists ? 0 : listIndex + 1;
  m_nextFirstFrame = firstFrame + kFramesPerList;
  IOLockUnlock(m_streamLock);
  return kIOReturnSuccess;
}

void VelmorUSBAudioInputStream3::readCompletionAction(void* owner, void* parameter, IOReturn status,
                                                      IOUSBHostIsochronousFrame* records) {
  auto* stream = OSDynamicCast(VelmorUSBAudioInputStream3, static_cast<OSObject*>(owner));
  if (stream && records) stream->readCompletion(parameter, status, records);
}

UInt32 VelmorUSBAudioInputStream3::copyIntoRing(const UInt8* source, UInt32 length) {
  const UInt32 room = m_ringSize - m_ringPosition;
  const UInt32 first = std::min(length, room);
  std::memcpy(m_ringBytesPointer + m_ringPosition, source, first);
  if (length > first) std::memcpy(m_ringBytesPointer, source + first, length - first);
  return length;
}

void VelmorUSBAudioInputStream3::ringPositionChanged() {
  VelmorUSBAudioStreamDevice* owner = device();
  if (USDStatusBlock* block = owner ? owner->getStatusBlock() : nullptr) {
    const UInt32 position = m_bytesPerSampleFrame ? m_ringPosition / m_bytesPerSampleFrame : 0;
    __atomic_store_n(&block->inputWritePosition, position, __ATOMIC_RELAXED);
  }
}

void VelmorUSBAudioInputStream3::checkStarved() {
  if (getOutstandingLists() <= 0) setStreamingErrorFlag();
}

void VelmorUSBAudioInputStream3::readCompletion(void* parameter, IOReturn status,
                                                IOUSBHostIsochronousFrame* records) {
  __atomic_sub_fetch(&m_outstanding, 1, __ATOMIC_SEQ_CST);
  const auto listIndex = reinterpret_cast<UInt64>(parameter);
  if (completionsStop() || !hasPipe() || listIndex >= kLists) return;
  if (!velmorIsAcceptedStreamStatus(status)) {
    IOLog("[* R I %d, 0x%x *]\n", m_places.list, status);
    setStreamingErrorFlag();
    return;
  }
  const bool envelope = m_recoveryFlags & kRecoveryInputEnvelope;
  const UInt32 head = envelope ? kEnvelopeHead : 0;
  UInt32 source = static_cast<UInt32>(listIndex) * m_bytesPerList + head;
  const UInt64 startFrame = m_startFrames[listIndex];
  m_engine->checkAndTakeDelayedTimeStamp();

  IOLockLock(m_streamLock);
  const UInt32 state = __atomic_load_n(&m_outputStartState, __ATOMIC_SEQ_CST);
  const bool copying = !m_outputsFollowInput || state == kRunning;
  bool allCarriedData = true;
  bool erroneous = false;
  bool wrapped = false;
  UInt64 wrapFrame = 0;
  UInt32 listBytes = 0;
  UInt32 bytesBeforeWrap = 0;
  UInt32 wrapFrameBytes = 0;
  for (UInt32 i = 0; i < kFramesPerList; ++i) {
    UInt32 frameBytes = 0;
    bool wrappedInFrame = false;
    for (UInt32 j = 0; j < m_transactionsPerFrame; ++j) {
      IOUSBHostIsochronousFrame& record = records[i * m_transactionsPerFrame + j];
      const IOReturn recordStatus = __atomic_load_n(&record.status, __ATOMIC_RELAXED);
      // A packet never counts for more than its slot, nor the ring.
      const UInt32 length = VelmorUSBAudioStreamSizing::inputPacketLength(
          __atomic_load_n(&record.completeCount, __ATOMIC_RELAXED), envelope, m_slotSize,
          m_ringSize);
      if (!velmorIsAcceptedStreamStatus(recordStatus)) {
        IOLog("[* R I %d, 0x%x *]\n", m_places.record, recordStatus);
        erroneous = true;
      }
      UInt32 counted = length;
      if (copying && m_ringBytesPointer && m_ringSize) {
        copyIntoRing(m_ioBytes + source, length);
        source += m_slotSize;
        if (source >= m_ioBufferSize) source -= m_ioBufferSize;
        if (m_recoveryFlags & kRecoverySubstituteLengths) {
          const UInt32 nominal = m_nominalBytesPerTransaction > m_bytesPerSampleFrame
                                     ? m_nominalBytesPerTransaction - m_bytesPerSampleFrame
                                     : 0;
          if (recordStatus == kIOReturnUnderrun && nominal > length) counted = nominal;
          if (recordStatus == kIOReturnOverrun) counted = record.requestCount;
          counted = std::min(counted, m_ringSize);
        }
        const UInt32 before = m_ringSize - m_ringPosition;
        m_ringPosition += counted;
        if (m_ringPosition >= m_ringSize) {
          m_ringPosition -= m_ringSize;
          wrapped = true;
          wrappedInFrame = true;
          wrapFrame = startFrame + i;
          bytesBeforeWrap = frameBytes + before;
        }
      }
      if (counted == 0) allCarriedData = false;
      listBytes += counted;
      frameBytes += counted;
      __atomic_store_n(&record.status, kRecordPending, __ATOMIC_RELAXED);
    }
    if (wrappedInFrame) wrapFrameBytes = frameBytes;
  }
  m_lastCompletedList = static_cast<SInt64>(listIndex);
  ringPositionChanged();
  IOLockUnlock(m_streamLock);

  if (m_bytesPerSampleFrame && (!m_outputsFollowInput || allCarriedData)) {
    __atomic_store_n(&m_engine->m_lastInputFrame, startFrame + kFramesPerList - 1,
                     __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&m_engine->m_inputSamples, listBytes / m_bytesPerSampleFrame,
                       __ATOMIC_SEQ_CST);
  }
  if (erroneous) {
    setStreamingErrorFlag();
    return;
  }
  if (status != kUSBHostReturnPipeStalled && listBytes == 0) {
    setStreamingErrorFlag();
    return;
  }
  if (m_outputsFollowInput && state != kRunning) {
    if (state == kWaitingForData) {
      if (!allCarriedData) {
        checkStarved();
        return;
      }
      __atomic_store_n(&m_outputStartState, kCounting, __ATOMIC_SEQ_CST);
    }
    m_outputStartFrames += kFramesPerList;
    if (!m_framesPerOutputStart || m_outputStartFrames % m_framesPerOutputStart) {
      checkStarved();
      return;
    }
    const UInt32 n = m_outputStartFrames / m_framesPerOutputStart;
    const UInt64 frame =
        startFrame + kFramesPerList + (m_outputListsToStart - 1) * m_framesPerOutputStart;
    m_engine->audioEngineOutputStartForVariPitch(frame, static_cast<SInt32>(n - 1));
    if (n == m_outputListsToStart) {
      m_engine->calcurateAndUpdateReferenceSampleInterval(
          n * m_framesPerOutputStart,
          m_bytesPerSampleFrame ? m_ringSize / m_bytesPerSampleFrame : 0);
      __atomic_store_n(&m_outputStartState, kRunning, __ATOMIC_SEQ_CST);
    } else {
      checkStarved();
    }
    return;
  }
  const IOReturn result = prepareAndReadStream(m_nextListIndex, 0);
  if (result != kIOReturnSuccess) {
    IOLog("[* R I %d, 0x%x *]\n", m_places.resubmission, result);
    setStreamingErrorFlag();
    return;
  }
  if (!isStarted()) {
    const UInt32 w = wrapped ? wrapFrameBytes : 0;
    m_engine->takeTimeStamp(false, (wrapped ? wrapFrame : startFrame) + 1, w, w);
  } else if (wrapped) {
    m_engine->takeTimeStamp(true, wrapFrame + 2, bytesBeforeWrap, wrapFrameBytes);
  }
  setStarted(true);
}

UInt64 VelmorUSBAudioInputStream3::getProcessedSamples(UInt64 frameNumber) {
  if (!m_engine || !m_bytesPerSampleFrame) return 0;
  IOLockLock(m_streamLock);
  UInt64 bytes = 0;
  if (m_lastCompletedList >= 0) {
    UInt64 end = m_startFrames[m_lastCompletedList] + kFramesPerList - 1;
    if (m_nextFirstFrame >= frameNumber && end > frameNumber) {
      for (; end > frameNumber; end -= kFramesPerList) {
        bytes += static_cast<UInt64>(m_recordsPerList) * m_nominalBytesPerTransaction;
        if (end < kFramesPerList) break;
      }
    }
  }
  IOLockUnlock(m_streamLock);
  return bytes / m_bytesPerSampleFrame;
}

UInt64 VelmorUSBAudioInputStream3::getUnprocessedSamples(UInt64 frameNumber) {
  if (!m_engine || !m_bytesPerSampleFrame || !m_frameRecords) return 0;
  IOLockLock(m_streamLock);
  UInt64 bytes = 0;
  UInt64 list =
      m_lastCompletedList < 0 ? 0 : (static_cast<UInt64>(m_lastCompletedList) + 1) % kLists;
  const bool substitute = m_recoveryFlags & kRecoverySubstituteLengths;
  if (m_nextFirstFrame >= frameNumber && m_startFrames[list] <= frameNumber) {
    for (UInt32 walked = 0; walked < kLists && m_startFrames[list] <= frameNumber; ++walked) {
      const IOUSBHostIsochronousFrame* records = &m_frameRecords[list * m_recordsPerList];
      for (UInt32 k = 0; k < m_recordsPerList; ++k) {
        const IOReturn status = __atomic_load_n(&records[k].status, __ATOMIC_RELAXED);
        const UInt32 length = __atomic_load_n(&records[k].completeCount, __ATOMIC_RELAXED) & 0xFFFF;
        const UInt32 nominal = m_nominalBytesPerTransaction;
        if (status == kIOReturnInvalid || status == kRecordPending) {
          bytes += nominal;
        } else if (substitute && status == kIOReturnUnderrun) {
          const UInt32 shorter =
              nominal > m_bytesPerSampleFrame ? nominal - m_bytesPerSampleFrame : 0;
          bytes += shorter > length ? shorter : length;
        } else if (substitute && status == kIOReturnOverrun) {
          bytes += records[k].requestCount;
        } else {
          bytes += length;
        }
      }
      list = (list + 1) % kLists;
    }
  }
  IOLockUnlock(m_streamLock);
  return bytes / m_bytesPerSampleFrame;
}
