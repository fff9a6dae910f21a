/*
 * Prepares, queues and frees the isochronous streams of two directions. prepare gives the streams
 * their pipes and settings, start then queues their lists round by round, inputs ahead of outputs,
 * and stop takes the pipes away again. The rounds are driven by one index per direction that the
 * streams themselves move on, with -1 as the sign that a direction has no lists left. Errors go
 * back to the caller at once.
 */
#include "VelmorUSBAudioTransferStart.h"

#include "VelmorUSBAudioStreamControl.h"

namespace {

// Counts the discarded read as well: 1 discarded, 1 to compare against and at most 9 in the loop.
constexpr int kStartFrameReads = 11;

}  // namespace

IOReturn VelmorUSBAudioTransferStart::prepare(OSArray* streams, bool inputAsynchronous,
                                              UInt32 framesPerOutputStart,
                                              UInt32 outputListsToStart) {
  for (unsigned int i = 0; streams && i < streams->getCount(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStreamControl, streams->getObject(i));
    if (!stream) return kIOReturnError;
    IOReturn result = stream->setCurrentAlternateInterface();
    if (result == kIOReturnSuccess) result = stream->allocatePipe();
    if (result != kIOReturnSuccess) return result;
    stream->eraseSampleBuffer();
    stream->prepareIsochronousStream(inputAsynchronous);
    if (framesPerOutputStart && stream->getDirection() == kIODirectionIn) {
      stream->setOutputStart(framesPerOutputStart, outputListsToStart);
    }
  }
  return kIOReturnSuccess;
}

UInt64 VelmorUSBAudioTransferStart::settledFrameNumber(IOUSBHostDevice* usb) {
  usb->getFrameNumber();
  UInt64 frame = usb->getFrameNumber();
  for (int i = 2; i < kStartFrameReads; ++i) {
    const UInt64 next = usb->getFrameNumber();
    if (next == frame) break;
    frame = next;
  }
  return frame;
}

IOReturn VelmorUSBAudioTransferStart::startLists(OSArray* streams, SInt32* listIndex,
                                                 UInt64 startFrame) {
  // A direction without streams counts as finished; leaving its index at 0 would keep the loop in
  // start running.
  if (!streams || streams->getCount() == 0 || *listIndex == -1) {
    *listIndex = -1;
    return kIOReturnSuccess;
  }
  // Each stream moves *listIndex on, so it is put back before the next one; otherwise the second
  // stream could queue a later list than the first.
  const SInt32 given = *listIndex;
  for (unsigned int i = 0; i < streams->getCount(); ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStreamControl, streams->getObject(i));
    if (!stream) return kIOReturnError;
    *listIndex = given;
    const IOReturn result = stream->startIsochronousStream(listIndex, i == 0 ? startFrame : 0);
    if (result != kIOReturnSuccess) return result;
  }
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudioTransferStart::start(OSArray* inputs, OSArray* outputs, UInt64 startFrame,
                                            bool outputsFollowInput) {
  SInt32 inputIndex = 0;
  SInt32 outputIndex = outputsFollowInput ? -1 : 0;
  while (inputIndex != -1 || outputIndex != -1) {
    IOReturn result = startLists(inputs, &inputIndex, startFrame);
    if (result == kIOReturnSuccess) result = startLists(outputs, &outputIndex, startFrame);
    if (result != kIOReturnSuccess) return result;
  }
  return kIOReturnSuccess;
}

void VelmorUSBAudioTransferStart::stop(OSArray* streams, IOReturn* result) {
  // *result must be kIOReturnSuccess on entry, or no pipe is freed.
  for (unsigned int i = 0; streams && i < streams->getCount() && *result == kIOReturnSuccess; ++i) {
    auto* stream = OSDynamicCast(VelmorUSBAudioStreamControl, streams->getObject(i));
    if (!stream) {
      *result = kIOReturnError;
      return;
    }
    stream->freePipe();
    stream->setRootAlternateInterface();
  }
}
