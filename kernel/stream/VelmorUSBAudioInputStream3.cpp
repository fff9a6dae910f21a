/*
 * Records from an isochronous pipe into a ring buffer by keeping frame lists queued and queuing
 * more as they complete. Once the buffers exist, prepareIsochronousStream clears the state and
 * startIsochronousStream queues the first lists; from then on readCompletion copies packets, moves
 * the ring position, takes time stamps and calls prepareAndReadStream again. When outputs follow
 * this input, the first completions instead count frames and start the outputs, and queue nothing
 * until that is done. streamLock_ covers updates of the ring position and the lists' frame
 * numbers, while the outstanding count and the start state are atomic.
 */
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

// Marks a record whose result is not in yet. It is written before submission and again once a
// record has been read, and getUnprocessedSamples counts such a record at its nominal size.
constexpr IOReturn kRecordPending = static_cast<IOReturn>(0xFFFFFFFF);
// Bytes skipped at the front of each slot when kRecoveryInputEnvelope is set.
constexpr UInt32 kEnvelopeHead = 8;
constexpr UInt32 kFramesAheadAtStart = 4;

}  // namespace

bool VelmorUSBAudioInputStream3::initWithAudioEngine(
    VelmorUSBAudioStreamEngine* engine, const IOUSBInterfaceDescriptor* interfaceDescriptor,
    UInt32 direction, UInt32 startChannel, const char* name, OSDictionary* properties) {
  // -1 means that no list has completed, since 0 is a valid list index.
  lastCompletedList_ = -1;
  streamLock_ = IOLockAlloc();
  if (!streamLock_) return false;
  return VelmorUSBAudioStream3::initWithAudioEngine(engine, interfaceDescriptor, direction,
                                                    startChannel, name, properties);
}

void VelmorUSBAudioInputStream3::free() {
  if (streamLock_) IOLockFree(streamLock_);
  streamLock_ = nullptr;
  VelmorUSBAudioStream3::free();
}

IOReturn VelmorUSBAudioInputStream3::allocateUSBIOBuffer() {
  if (!getConfiguration() || !streamingInterface(interfaceNumber_, alternateSetting_)) {
    return kIOReturnError;
  }
  // Each transaction owns a slot of fixed size, so its place follows from its index alone: record
  // 3 of list 2 starts at (2 * recordsPerList_ + 3) * slotSize_.
  slotSize_ = transactionCapacity_;
  bytesPerList_ = slotSize_ * recordsPerList_;
  ioBufferSize_ = kLists * bytesPerList_;
  if (!interface_) return kIOReturnError;
  ioBuffer_ = interface_->createIOBuffer(kIODirectionIn, ioBufferSize_);
  if (!ioBuffer_) return kIOReturnNoMemory;
  ioBytes_ = static_cast<UInt8*>(ioBuffer_->getBytesNoCopy());
  if (!ioBytes_) {
    OSSafeReleaseNULL(ioBuffer_);
    return kIOReturnError;
  }
  return kIOReturnSuccess;
}

void VelmorUSBAudioInputStream3::freeUSBIOBuffer() {
  OSSafeReleaseNULL(ioBuffer_);
  ioBytes_ = nullptr;
}

IOReturn VelmorUSBAudioInputStream3::allocateTransferBufferDescriptors() {
  if (!transferDescriptors_) return kIOReturnNoMemory;
  for (UInt32 i = 0; i < kLists; ++i) {
    // An occupied entry is refused, as overwriting it would leak its descriptor. Entries made
    // before a failure stay in the table.
    if (transferDescriptors_[i]) return kIOReturnError;
    // Each list is a window onto the one I/O buffer. allocateUSBIOBuffer has to run first, because
    // it sets both ioBuffer_ and bytesPerList_.
    transferDescriptors_[i] = IOSubMemoryDescriptor::withSubRange(ioBuffer_, i * bytesPerList_,
                                                                  bytesPerList_, kIODirectionIn);
    if (!transferDescriptors_[i]) return kIOReturnNoMemory;
  }
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioInputStream3::allocateSampleBuffer() {
  VelmorUSBAudioStreamDevice* owner = device();
  if (!interface_ || !owner) return kIOReturnNoMemory;
  ringBuffer_ = interface_->createIOBuffer(kIODirectionIn | kIOMemoryKernelUserShared, ringSize_);
  if (!ringBuffer_ || !ringBuffer_->getBytesNoCopy()) {
    OSSafeReleaseNULL(ringBuffer_);
    return kIOReturnNoMemory;
  }
  ringBytesPointer_ = static_cast<UInt8*>(ringBuffer_->getBytesNoCopy());
  setSampleBuffer(ringBytesPointer_, ringSize_);
  owner->setSampleBufferUSD(ringBuffer_, kIODirectionIn);
  return kIOReturnSuccess;
}

void VelmorUSBAudioInputStream3::freeSampleBuffer() {
  if (!ringBuffer_) return;
  // The device and the stream are given null before the buffer is released, so neither keeps a
  // pointer to freed memory.
  if (VelmorUSBAudioStreamDevice* owner = device())
    owner->setSampleBufferUSD(nullptr, kIODirectionIn);
  setSampleBuffer(nullptr, 0);
  ringBytesPointer_ = nullptr;
  OSSafeReleaseNULL(ringBuffer_);
}

void VelmorUSBAudioInputStream3::prepareIsochronousStream(bool inputAsynchronous) {
  IOLockLock(streamLock_);
  lastCompletedList_ = -1;
  // 0 stands for "not chosen yet"; prepareAndReadStream then derives the first frame from the
  // number it is given.
  nextFirstFrame_ = 0;
  setStarted(false);
  ringPosition_ = 0;
  nextListIndex_ = 0;
  inputAsynchronous_ = inputAsynchronous;
  __atomic_store_n(&outstanding_, 0, __ATOMIC_SEQ_CST);
  __atomic_store_n(&outputStartState_, kWaitingForData, __ATOMIC_SEQ_CST);
  outputStartFrames_ = 0;
  framesPerOutputStart_ = 0;
  outputListsToStart_ = 0;
  IOLockUnlock(streamLock_);
}

// Has to be called after prepareIsochronousStream, which clears both values. With framesPerStart
// 0, readCompletion never starts an output that follows this input.
void VelmorUSBAudioInputStream3::setOutputStart(UInt32 framesPerStart, UInt32 lists) {
  framesPerOutputStart_ = framesPerStart;
  outputListsToStart_ = lists;
}

// Queues one list per call and moves *listIndex on, with -1 telling the caller to stop. If
// kListsAtStart were 4, the call with 3 would queue the fourth list and answer -1. The index moves
// on even when the read failed, so the result has to be checked separately.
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
  if (listIndex >= kLists || !frameRecords_ || !transferDescriptors_[listIndex]) {
    return kIOReturnNoMemory;
  }
  // The list index travels as the completion's parameter. The completion itself lives in a member
  // array because it is used after this method has returned.
  completions_[listIndex] = {this, readCompletionAction, reinterpret_cast<void*>(listIndex)};
  IOUSBHostIsochronousFrame* records = &frameRecords_[listIndex * recordsPerList_];
  IOLockLock(streamLock_);
  for (UInt32 k = 0; k < recordsPerList_; ++k) {
    __atomic_store_n(&records[k].status, kRecordPending, __ATOMIC_RELAXED);
    records[k].requestCount = slotSize_;
    __atomic_store_n(&records[k].completeCount, 0u, __ATOMIC_RELAXED);
  }
  // Only the first list of a run looks at frameNumber; the lead leaves time to queue it before its
  // frame comes. Later lists continue from where the previous one ended.
  if (nextFirstFrame_ == 0)
    nextFirstFrame_ = frameNumber + kFramesAheadAtStart * transactionsPerFrame_;
  const UInt64 firstFrame = nextFirstFrame_;
  startFrames_[listIndex] = firstFrame;
  IOLockUnlock(streamLock_);
  // The reference keeps the pipe alive during the submission, which runs without the lock.
  IOUSBHostPipe* pipe = retainPipe();
  if (!pipe) return kIOReturnAborted;
  // Counted before the list can complete on the pipe's context.
  __atomic_add_fetch(&outstanding_, 1, __ATOMIC_SEQ_CST);
  const IOReturn result = pipe->io(transferDescriptors_[listIndex], records, recordsPerList_,
                                   firstFrame, &completions_[listIndex]);
  pipe->release();
  if (result != kIOReturnSuccess) {
    // A refused list never completes, so nothing else would take its count back.
    __atomic_sub_fetch(&outstanding_, 1, __ATOMIC_SEQ_CST);
    return result;
  }
  // Index and frame advance only once the pipe has accepted the list. The next list begins
  // kFramesPerList after this one, so the lists join without a gap.
  IOLockLock(streamLock_);
  nextListIndex_ = listIndex + 1 == kLists ? 0 : listIndex + 1;
  nextFirstFrame_ = firstFrame + kFramesPerList;
  IOLockUnlock(streamLock_);
  return kIOReturnSuccess;
}

void VelmorUSBAudioInputStream3::readCompletionAction(void* owner, void* parameter, IOReturn status,
                                                      IOUSBHostIsochronousFrame* records) {
  auto* stream = OSDynamicCast(VelmorUSBAudioInputStream3, static_cast<OSObject*>(owner));
  if (stream && records) stream->readCompletion(parameter, status, records);
}

// Copies to ringPosition_ without moving it, splitting a packet that crosses the end. At position
// 900 of a 1000-byte ring, 150 bytes go as 100 to the end and 50 to the front. The length must not
// exceed ringSize_, or the second part would overrun the ring.
UInt32 VelmorUSBAudioInputStream3::copyIntoRing(const UInt8* source, UInt32 length) {
  const UInt32 room = ringSize_ - ringPosition_;
  const UInt32 first = std::min(length, room);
  std::memcpy(ringBytesPointer_ + ringPosition_, source, first);
  if (length > first) std::memcpy(ringBytesPointer_, source + first, length - first);
  return length;
}

void VelmorUSBAudioInputStream3::ringPositionChanged() {
  VelmorUSBAudioStreamDevice* owner = device();
  if (USDStatusBlock* block = owner ? owner->getStatusBlock() : nullptr) {
    // Published in sample frames, not bytes: position 600 with 6 bytes per sample frame gives 100.
    const UInt32 position = bytesPerSampleFrame_ ? ringPosition_ / bytesPerSampleFrame_ : 0;
    __atomic_store_n(&block->inputWritePosition, position, __ATOMIC_RELAXED);
  }
}

// Used where a completed list is not queued again. With nothing left on the pipe no further
// completion would come to carry on, so that is flagged as an error.
void VelmorUSBAudioInputStream3::checkStarved() {
  if (getOutstandingLists() <= 0) setStreamingErrorFlag();
}

void VelmorUSBAudioInputStream3::readCompletion(void* parameter, IOReturn status,
                                                IOUSBHostIsochronousFrame* records) {
  // Counted down before the early returns, so lists that finish while the stream is stopping are
  // accounted for too.
  __atomic_sub_fetch(&outstanding_, 1, __ATOMIC_SEQ_CST);
  const auto listIndex = reinterpret_cast<UInt64>(parameter);
  if (completionsStop() || !hasPipe() || listIndex >= kLists) return;
  if (!velmorIsAcceptedStreamStatus(status)) {
    IOLog("[* R I %d, 0x%x *]\n", places_.list, status);
    setStreamingErrorFlag();
    return;
  }
  const bool envelope = recoveryFlags_ & kRecoveryInputEnvelope;
  const UInt32 head = envelope ? kEnvelopeHead : 0;
  UInt32 source = static_cast<UInt32>(listIndex) * bytesPerList_ + head;
  const UInt64 startFrame = startFrames_[listIndex];
  engine_->checkAndTakeDelayedTimeStamp();

  IOLockLock(streamLock_);
  const UInt32 state = __atomic_load_n(&outputStartState_, __ATOMIC_SEQ_CST);
  // While following outputs are still waiting, packets are counted but not copied, and the ring
  // position does not move.
  const bool copying = !outputsFollowInput_ || state == kRunning;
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
    for (UInt32 j = 0; j < transactionsPerFrame_; ++j) {
      IOUSBHostIsochronousFrame& record = records[i * transactionsPerFrame_ + j];
      const IOReturn recordStatus = __atomic_load_n(&record.status, __ATOMIC_RELAXED);
      // A packet never counts for more than its slot, nor the ring.
      const UInt32 length = VelmorUSBAudioStreamSizing::inputPacketLength(
          __atomic_load_n(&record.completeCount, __ATOMIC_RELAXED), envelope, slotSize_, ringSize_);
      if (!velmorIsAcceptedStreamStatus(recordStatus)) {
        IOLog("[* R I %d, 0x%x *]\n", places_.record, recordStatus);
        erroneous = true;
      }
      // length is what was copied, counted is how far the ring moves. The two differ only under
      // kRecoverySubstituteLengths.
      UInt32 counted = length;
      if (copying && ringBytesPointer_ && ringSize_) {
        copyIntoRing(ioBytes_ + source, length);
        // Steps by the whole slot even after a short packet, because the next packet begins at its
        // own slot.
        source += slotSize_;
        if (source >= ioBufferSize_) source -= ioBufferSize_;
        if (recoveryFlags_ & kRecoverySubstituteLengths) {
          const UInt32 nominal = nominalBytesPerTransaction_ > bytesPerSampleFrame_
                                     ? nominalBytesPerTransaction_ - bytesPerSampleFrame_
                                     : 0;
          // An underrun counts for at least one sample frame less than nominal: with nominal 294
          // and 6 bytes per sample frame, 100 received bytes count as 288. An overrun counts as
          // the full request.
          if (recordStatus == kIOReturnUnderrun && nominal > length) counted = nominal;
          if (recordStatus == kIOReturnOverrun) counted = record.requestCount;
          // With at most one ring length added, the single subtraction below is enough to bring
          // the position back into range.
          counted = std::min(counted, ringSize_);
        }
        const UInt32 before = ringSize_ - ringPosition_;
        ringPosition_ += counted;
        if (ringPosition_ >= ringSize_) {
          ringPosition_ -= ringSize_;
          wrapped = true;
          wrappedInFrame = true;
          wrapFrame = startFrame + i;
          // The part of this frame that lies before the ring's end, earlier transactions included:
          // two packets of 96 bytes and 40 bytes of room left give 232.
          bytesBeforeWrap = frameBytes + before;
        }
      }
      if (counted == 0) allCarriedData = false;
      listBytes += counted;
      frameBytes += counted;
      __atomic_store_n(&record.status, kRecordPending, __ATOMIC_RELAXED);
    }
    // Taken after the inner loop, since the transactions behind the wrap still add to the frame's
    // total.
    if (wrappedInFrame) wrapFrameBytes = frameBytes;
  }
  lastCompletedList_ = static_cast<SInt64>(listIndex);
  ringPositionChanged();
  IOLockUnlock(streamLock_);

  // While outputs follow the input, one empty packet keeps the whole list out of the engine's
  // sample count.
  if (bytesPerSampleFrame_ && (!outputsFollowInput_ || allCarriedData)) {
    __atomic_store_n(&engine_->lastInputFrame_, startFrame + kFramesPerList - 1, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&engine_->inputSamples_, listBytes / bytesPerSampleFrame_, __ATOMIC_SEQ_CST);
  }
  // The data has been taken by now, but the list is not queued again after an erroneous record.
  if (erroneous) {
    setStreamingErrorFlag();
    return;
  }
  // A list without a single byte is an error, except when its status is a stall, which goes on to
  // the steps below.
  if (status != kUSBHostReturnPipeStalled && listBytes == 0) {
    setStreamingErrorFlag();
    return;
  }
  if (outputsFollowInput_ && state != kRunning) {
    if (state == kWaitingForData) {
      if (!allCarriedData) {
        checkStarved();
        return;
      }
      // The first list in which each packet carried data begins the counting and is itself
      // counted.
      __atomic_store_n(&outputStartState_, kCounting, __ATOMIC_SEQ_CST);
    }
    outputStartFrames_ += kFramesPerList;
    // Lets only completions on a start boundary pass. If a list held 2 frames and
    // framesPerOutputStart_ were 8, that would be every fourth list.
    if (!framesPerOutputStart_ || outputStartFrames_ % framesPerOutputStart_) {
      checkStarved();
      return;
    }
    const UInt32 n = outputStartFrames_ / framesPerOutputStart_;
    // The target moves with the input. With 2 starts of 8 frames, the first aims 8 frames past the
    // end of its list, and the second, 8 frames later, aims 8 frames further on.
    const UInt64 frame =
        startFrame + kFramesPerList + (outputListsToStart_ - 1) * framesPerOutputStart_;
    engine_->audioEngineOutputStartForVariPitch(frame, static_cast<SInt32>(n - 1));
    // The last start ends the counting, so the next completion is the first to copy and to queue
    // again.
    if (n == outputListsToStart_) {
      engine_->calcurateAndUpdateReferenceSampleInterval(
          n * framesPerOutputStart_, bytesPerSampleFrame_ ? ringSize_ / bytesPerSampleFrame_ : 0);
      __atomic_store_n(&outputStartState_, kRunning, __ATOMIC_SEQ_CST);
    } else {
      checkStarved();
    }
    // Lists used up while counting are not replaced, so enough must be queued at the start for one
    // to complete after the last output start.
    return;
  }
  // The frame number is ignored here, as nextFirstFrame_ has been set since the first submission.
  const IOReturn result = prepareAndReadStream(nextListIndex_, 0);
  if (result != kIOReturnSuccess) {
    IOLog("[* R I %d, 0x%x *]\n", places_.resubmission, result);
    setStreamingErrorFlag();
    return;
  }
  // The first list to get this far takes a time stamp even without a wrap, then with the list's
  // start frame and 0 bytes. Later lists take one only at a wrap, and pass the bytes before the
  // ring's end and the frame's total.
  if (!isStarted()) {
    const UInt32 w = wrapped ? wrapFrameBytes : 0;
    engine_->takeTimeStamp(false, (wrapped ? wrapFrame : startFrame) + 1, w, w);
  } else if (wrapped) {
    engine_->takeTimeStamp(true, wrapFrame + 2, bytesBeforeWrap, wrapFrameBytes);
  }
  setStarted(true);
}

// Estimates what completed lists recorded after frameNumber by walking back from the last one at
// nominal size. If lists held 4 frames and the last ended at 103, frame 97 would count two lists,
// those ending at 103 and 99. Answers 0 when no list has completed.
UInt64 VelmorUSBAudioInputStream3::getProcessedSamples(UInt64 frameNumber) {
  if (!engine_ || !bytesPerSampleFrame_) return 0;
  IOLockLock(streamLock_);
  UInt64 bytes = 0;
  if (lastCompletedList_ >= 0) {
    UInt64 end = startFrames_[lastCompletedList_] + kFramesPerList - 1;
    if (nextFirstFrame_ >= frameNumber && end > frameNumber) {
      for (; end > frameNumber; end -= kFramesPerList) {
        bytes += static_cast<UInt64>(recordsPerList_) * nominalBytesPerTransaction_;
        // end is unsigned, so the walk stops before the subtraction would wrap to a huge frame
        // number.
        if (end < kFramesPerList) break;
      }
    }
  }
  IOLockUnlock(streamLock_);
  return bytes / bytesPerSampleFrame_;
}

UInt64 VelmorUSBAudioInputStream3::getUnprocessedSamples(UInt64 frameNumber) {
  if (!engine_ || !bytesPerSampleFrame_ || !frameRecords_) return 0;
  IOLockLock(streamLock_);
  UInt64 bytes = 0;
  // Begins with the list after the last completed one, going from the final list back to 0.
  UInt64 list = lastCompletedList_ < 0 ? 0 : (static_cast<UInt64>(lastCompletedList_) + 1) % kLists;
  const bool substitute = recoveryFlags_ & kRecoverySubstituteLengths;
  if (nextFirstFrame_ >= frameNumber && startFrames_[list] <= frameNumber) {
    // The walk is held to one lap, as each list may start at or before frameNumber and the start
    // frames alone would then not end it.
    for (UInt32 walked = 0; walked < kLists && startFrames_[list] <= frameNumber; ++walked) {
      const IOUSBHostIsochronousFrame* records = &frameRecords_[list * recordsPerList_];
      for (UInt32 k = 0; k < recordsPerList_; ++k) {
        const IOReturn status = __atomic_load_n(&records[k].status, __ATOMIC_RELAXED);
        const UInt32 length = __atomic_load_n(&records[k].completeCount, __ATOMIC_RELAXED) & 0xFFFF;
        const UInt32 nominal = nominalBytesPerTransaction_;
        // No length is known for these records yet, so the nominal size stands in.
        if (status == kIOReturnInvalid || status == kRecordPending) {
          bytes += nominal;
        } else if (substitute && status == kIOReturnUnderrun) {
          // Follows readCompletion's rule for underruns, so the estimate agrees with how far the
          // ring will move.
          const UInt32 shorter =
              nominal > bytesPerSampleFrame_ ? nominal - bytesPerSampleFrame_ : 0;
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
  IOLockUnlock(streamLock_);
  // Divided once over the sum, so bytes short of a sample frame in single packets are not lost.
  return bytes / bytesPerSampleFrame_;
}
