/*
 * Sends audio as isochronous OUT lists taken straight from the ring, with no copy: each list is a
 * sub-range of the I/O buffer. startIsochronousStream submits the first lists, and from then on
 * writeCompletion submits one further list per completed one until a completion returns early.
 * plannedOffset_ runs ahead with submissions, ringPosition_ follows with completions, and
 * clearedUpTo_ trails behind to silence played audio. prepareIsochronousStream has to run before
 * each start, because it resets these positions.
 */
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

// None of the accepted statuses has this value, so a record the host leaves untouched counts as an
// error in writeCompletion.
constexpr IOReturn kRecordPending = static_cast<IOReturn>(0xFFFFFFFF);
constexpr UInt32 kFramesAheadAtStart = 4;

}  // namespace

bool VelmorUSBAudioOutputStream3::initWithAudioEngine(
    VelmorUSBAudioStreamEngine* engine, const IOUSBInterfaceDescriptor* interfaceDescriptor,
    UInt32 direction, UInt32 startChannel, const char* name, OSDictionary* properties) {
  return VelmorUSBAudioStream3::initWithAudioEngine(engine, interfaceDescriptor, direction,
                                                    startChannel, name, properties);
}

// At 48000 Hz with 8 transactions per frame this is 20 * 48000 / 1000 = 960, plus 160 records,
// plus 20 frames, so 1140.
UInt32 VelmorUSBAudioOutputStream3::largestListSampleFrames() const {
  // Each record one sample frame above the nominal share, and one more per
  // frame while a start adjustment runs.
  return static_cast<UInt32>(UInt64{kFramesPerList} * currentRate_ / 1000) + recordsPerList_ +
         kFramesPerList;
}

IOReturn VelmorUSBAudioOutputStream3::allocateUSBIOBuffer() {
  extensionSize_ = std::min(largestListSampleFrames() * bytesPerSampleFrame_, ringSize_);
  setProperty("SizeOfExtendSampleBuffer", extensionSize_, 32);
  if (!interface_) return kIOReturnNoMemory;
  ioBuffer_ = interface_->createIOBuffer(kIODirectionOut | kIOMemoryKernelUserShared,
                                         ringSize_ + extensionSize_);
  return ioBuffer_ ? kIOReturnSuccess : kIOReturnNoMemory;
}

void VelmorUSBAudioOutputStream3::freeUSBIOBuffer() {
  OSSafeReleaseNULL(ioBuffer_);
}

IOReturn VelmorUSBAudioOutputStream3::allocateTransferBufferDescriptors() {
  if (!transferDescriptors_) return kIOReturnNoMemory;
  for (UInt32 i = 0; i < kLists; ++i) {
    // A filled slot means freeTransferBufferDescriptors has not run since the last round. The new
    // descriptors stay blank until a submission gives them a range.
    if (transferDescriptors_[i]) return kIOReturnError;
    auto* descriptor = new IOSubMemoryDescriptor;
    if (!descriptor->init()) {
      descriptor->release();
      return kIOReturnNoMemory;
    }
    transferDescriptors_[i] = descriptor;
  }
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioOutputStream3::allocateSampleBuffer() {
  void* bytes = ioBuffer_ ? ioBuffer_->getBytesNoCopy() : nullptr;
  if (!bytes) return kIOReturnNoMemory;
  // Clears the buffer before the device object gets it, since setSampleBuffer ends in
  // eraseSampleBuffer. The retain below belongs to the ring; ringHeld_ pairs it with the release
  // in freeSampleBuffer.
  setSampleBuffer(bytes, ringSize_);
  if (VelmorUSBAudioStreamDevice* owner = device()) owner->setSampleBufferUSD(ioBuffer_, 0);
  ioBuffer_->retain();
  ringHeld_ = true;
  return kIOReturnSuccess;
}

// ringHeld_ makes a second call do nothing, which matters because stop, a format change and free
// each call this. It has to run before freeUSBIOBuffer, which nulls ioBuffer_ while the release
// here still needs it.
void VelmorUSBAudioOutputStream3::freeSampleBuffer() {
  if (!ringHeld_) return;
  if (VelmorUSBAudioStreamDevice* owner = device()) owner->setSampleBufferUSD(nullptr, 0);
  setSampleBuffer(nullptr, 0);
  ringHeld_ = false;
  ioBuffer_->release();
}

void VelmorUSBAudioOutputStream3::eraseSampleBuffer() {
  if (ioBuffer_ && ioBuffer_->getBytesNoCopy()) {
    std::memset(ioBuffer_->getBytesNoCopy(), 0, ioBuffer_->getLength());
  }
}

void VelmorUSBAudioOutputStream3::updateThresholdSamples() {
  thresholdSamples_ = VelmorUSBAudioStreamSizing::thresholdSamples(currentRate_);
}

void VelmorUSBAudioOutputStream3::updateMaxSamplesPerList() {
  const bool byEntries = outputsFollowInput_ || (recoveryFlags_ & kRecoveryMaxSamplesByEntries);
  maxSamplesPerList_ = VelmorUSBAudioStreamSizing::maxSamplesPerList(currentRate_, kFramesPerList,
                                                                     recordsPerList_, byEntries);
}

void VelmorUSBAudioOutputStream3::prepareIsochronousStream(bool inputAsynchronous) {
  plannedOffset_ = 0;
  clearedUpTo_ = 0;
  // Zero marks that no list has a bus frame yet; prepareAndWriteStream then picks one from the
  // caller's frame number.
  nextFirstFrame_ = 0;
  setStarted(false);
  ringPosition_ = 0;
  nextListIndex_ = 0;
  remainder_ = 0;
  inputAsynchronous_ = inputAsynchronous;
  remainingAdjust_ = adjustStartSamples_;
  updateThresholdSamples();
  updateMaxSamplesPerList();
  __atomic_store_n(&outstanding_, 0, __ATOMIC_SEQ_CST);
}

// Submits one list per call and hands back the next index, or -1 when the caller should stop.
// Starting at 0 the caller gets 1, 2, 3 and then -1, so four lists are queued, 80 USB frames. The
// index moves on even when the submission failed.
IOReturn VelmorUSBAudioOutputStream3::startIsochronousStream(SInt32* listIndex,
                                                             UInt64 frameNumber) {
  if (recoveryFlags_ & kRecoveryOutputDriftCheck) updateThresholdSamples();
  if (*listIndex < 0 || *listIndex >= static_cast<SInt32>(kLists)) {
    *listIndex = -1;
    return kIOReturnSuccess;
  }
  const IOReturn result =
      prepareAndWriteStream(static_cast<UInt64>(*listIndex), frameNumber, !outputsFollowInput_);
  ++*listIndex;
  if (*listIndex == static_cast<SInt32>(kLists) ||
      *listIndex == static_cast<SInt32>(kListsAtStart)) {
    *listIndex = -1;
  }
  return result;
}

const IOUSBHostIsochronousFrame* VelmorUSBAudioOutputStream3::getListRecords(
    UInt32 listIndex) const {
  return frameRecords_ && listIndex < kLists ? &frameRecords_[listIndex * recordsPerList_]
                                             : nullptr;
}

IOSubMemoryDescriptor* VelmorUSBAudioOutputStream3::getListDescriptor(UInt32 listIndex) const {
  return transferDescriptors_ && listIndex < kLists ? transferDescriptors_[listIndex] : nullptr;
}

IOReturn VelmorUSBAudioOutputStream3::prepareAndWriteStream(UInt64 listIndex, UInt64 frameNumber,
                                                            bool useAdjustedInput) {
  const UInt32 offset = plannedOffset_;
  if (!engine_ || !recordsPerList_ || !transactionsPerFrame_ || !bytesPerSampleFrame_ ||
      recordsPerList_ > std::size(planned_)) {
    return kIOReturnError;
  }
  if (listIndex >= kLists || !frameRecords_ || !transferDescriptors_[listIndex]) {
    return kIOReturnNoMemory;
  }
  completions_[listIndex] = {this, writeCompletionAction, reinterpret_cast<void*>(listIndex)};
  IOUSBHostIsochronousFrame* records = &frameRecords_[listIndex * recordsPerList_];
  const UInt64 input = useAdjustedInput
                           ? engine_->getAdjustInputSamples(frameNumber + kFramesPerList - 1)
                           : __atomic_load_n(&engine_->inputSamples_, __ATOMIC_SEQ_CST);
  const UInt64 available =
      input - __atomic_load_n(&engine_->outputSamplesPrepared_, __ATOMIC_SEQ_CST);
  UInt32 total = 0;
  // Until the first completion a stream that does not follow the input sends the nominal rate;
  // afterwards an asynchronous input sets the pace.
  const bool fromInput = outputsFollowInput_ || (isStarted() && inputAsynchronous_);
  if (fromInput) {
    // Counts whole sample frames per packet: a capacity of 100 bytes at 8 bytes per sample frame
    // gives 12, times 160 records, 1920. The list takes the smallest of this, the input still
    // unsent and the list limit.
    const UInt64 byCapacity = UInt64{transactionCapacity_ / bytesPerSampleFrame_} * recordsPerList_;
    const auto n =
        static_cast<UInt32>(std::min({available, byCapacity, UInt64{maxSamplesPerList_}}));
    VelmorUSBAudioStreamSizing::planFromInput(n, recordsPerList_, &remainder_, planned_);
  } else {
    VelmorUSBAudioStreamSizing::planNominal(currentRate_, transactionsPerFrame_, kFramesPerList,
                                            &remainder_, &remainingAdjust_, planned_);
  }
  for (UInt32 k = 0; k < recordsPerList_; ++k) {
    const UInt32 bytes = planned_[k] * bytesPerSampleFrame_;
    records[k].status = kRecordPending;
    records[k].requestCount = bytes;
    records[k].completeCount = 0;
    plannedOffset_ += bytes;
    // The offset wraps but total does not, so a list that crosses the ring's end stays one
    // contiguous range that runs into the extension.
    if (plannedOffset_ >= ringSize_ && ringSize_) plannedOffset_ -= ringSize_;
    total += bytes;
  }
  if (fromInput) {
    __atomic_add_fetch(&engine_->outputSamplesPrepared_, total / bytesPerSampleFrame_,
                       __ATOMIC_SEQ_CST);
  }
  // The first list after prepareIsochronousStream fixes the bus frame; outside follow mode it lies
  // 32 past the given number with 8 transactions per frame. Later lists continue 20 frames after
  // the previous one.
  if (nextFirstFrame_ == 0) {
    nextFirstFrame_ = outputsFollowInput_
                          ? frameNumber
                          : frameNumber + kFramesAheadAtStart * transactionsPerFrame_;
  }
  const UInt64 firstFrame = nextFirstFrame_;
  startFrames_[listIndex] = firstFrame;
  // This reference keeps the pipe alive through io even when freePipe takes it away meanwhile.
  IOUSBHostPipe* pipe = retainPipe();
  if (!pipe) return kIOReturnAborted;
  if (!ioBuffer_) {
    pipe->release();
    return kIOReturnNoMemory;
  }
  IOSubMemoryDescriptor* descriptor = transferDescriptors_[listIndex];
  if (!descriptor->initSubRange(ioBuffer_, offset, total, kIODirectionOut)) {
    pipe->release();
    return kIOReturnNoMemory;
  }
  // Counted before io, because the completion can run before io returns and would otherwise take
  // the count below zero.
  __atomic_add_fetch(&outstanding_, 1, __ATOMIC_SEQ_CST);
  const IOReturn result =
      pipe->io(descriptor, records, recordsPerList_, firstFrame, &completions_[listIndex]);
  pipe->release();
  if (result != kIOReturnSuccess) {
    __atomic_sub_fetch(&outstanding_, 1, __ATOMIC_SEQ_CST);
    return result;
  }
  nextListIndex_ = listIndex + 1 == kLists ? 0 : listIndex + 1;
  nextFirstFrame_ = firstFrame + kFramesPerList;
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

// With a ring of 1000 bytes and an extension of 200, going from 900 to 100 clears 900 to 1199 and
// 0 to 99, since the wrapped list was read through the extension. Equal positions leave nothing to
// clear.
void VelmorUSBAudioOutputStream3::clearPlayedAudio() {
  if (!ring_ || ringPosition_ == clearedUpTo_) return;
  if (ringPosition_ > clearedUpTo_) {
    std::memset(ring_ + clearedUpTo_, 0, ringPosition_ - clearedUpTo_);
  } else {
    std::memset(ring_ + clearedUpTo_, 0, ringSize_ + extensionSize_ - clearedUpTo_);
    std::memset(ring_, 0, ringPosition_);
  }
  clearedUpTo_ = ringPosition_;
}

void VelmorUSBAudioOutputStream3::writeCompletion(void* parameter, IOReturn status,
                                                  IOUSBHostIsochronousFrame* records) {
  // Comes before the early returns, since freePipe waits on this count while the stream is
  // stopping.
  __atomic_sub_fetch(&outstanding_, 1, __ATOMIC_SEQ_CST);
  const auto listIndex = reinterpret_cast<UInt64>(parameter);
  if (completionsStop() || !hasPipe() || listIndex >= kLists) return;
  bool erroneous = false;
  if (!velmorIsAcceptedStreamStatus(status)) {
    IOLog("[* R O %d, 0x%x *]\n", places_.list, status);
    erroneous = true;
  }
  completionStarts();
  UInt64 sent = 0;
  for (UInt32 k = 0; k < recordsPerList_; ++k) {
    const IOUSBHostIsochronousFrame& record = records[k];
    // Moves by the requested bytes, the same steps plannedOffset_ took, so a short transfer cannot
    // pull the two apart. The bytes really sent are summed separately.
    ringPosition_ += record.requestCount;
    if (ringPosition_ >= ringSize_ && ringSize_) ringPosition_ -= ringSize_;
    if (velmorIsAcceptedStreamStatus(record.status)) {
      sent += record.completeCount;
    } else {
      IOLog("[* R O %d, 0x%x *]\n", places_.record, record.status);
      erroneous = true;
    }
  }
  const UInt64 completed = __atomic_add_fetch(&engine_->outputSamplesCompleted_,
                                              sent / bytesPerSampleFrame_, __ATOMIC_SEQ_CST);
  if (recoveryFlags_ & kRecoveryOutputDriftCheck) {
    // Compares the sample frames sent with the input count for this list's last frame; a gap above
    // the threshold in either direction is a streaming error.
    const UInt64 input =
        engine_->getAdjustInputSamples(startFrames_[listIndex] + kFramesPerList - 1);
    const UInt64 drift = completed > input ? completed - input : input - completed;
    if (drift > thresholdSamples_) {
      IOLog("[* R O %d *]\n", places_.drift);
      setStreamingErrorFlag();
    }
  }
  if (erroneous) {
    setStreamingErrorFlag();
    return;
  }
  VelmorUSBAudioStreamDevice* owner = device();
  if (owner && owner->hasStreamError()) return;
  // Submits the list next in turn, not the one just completed: with 4 of 20 lists in flight, the
  // completion of list 0 sends list 4. The frame number now just selects the input count to plan
  // from, as the bus frame is already fixed.
  const IOReturn result = prepareAndWriteStream(nextListIndex_, startFrames_[listIndex], true);
  if (result != kIOReturnSuccess) {
    IOLog("[* R O %d, 0x%x *]\n", places_.resubmission, result);
    setStreamingErrorFlag();
  }
}
