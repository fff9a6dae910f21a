/*
 * Reports the output transfers' progress to the family's stream. A completion passes on
 * ringPosition_, from which the stream works out its current frame, and a submission passes on its
 * list so the stream can refresh the bytes behind its ring. New rings and formats take the same
 * way through stream_, which forStream sets and the overrides use untested.
 */
#include "VelmorUSBAudioOutputTransfers.h"

#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioStreamDevice.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioOutputTransfers, VelmorUSBAudioOutputStream3)

VelmorUSBAudioOutputTransfers* VelmorUSBAudioOutputTransfers::forStream(
    VelmorUSBAudioOutputStream* stream) {
  auto* transfers = new VelmorUSBAudioOutputTransfers;
  transfers->stream_ = stream;
  transfers->ringHoldsAlternateChannels_ = true;
  transfers->places_ = {483, 516, 546, 560};
  return transfers;
}

IOReturn VelmorUSBAudioOutputTransfers::setFormatCore(const IOAudioStreamFormat* format,
                                                      OSDictionary*, bool) {
  // A null format is refused before the stored one is touched.
  if (!format) return kIOReturnBadArgument;
  format_ = *format;
  return kIOReturnSuccess;
}

void VelmorUSBAudioOutputTransfers::setSampleBuffer(void* pointer, UInt32 size) {
  VelmorUSBAudioOutputStream3::setSampleBuffer(pointer, size);
  // Without a ring both the size and the extension go on as 0, so the stream is not told of room
  // that has no memory behind it.
  stream_->transfersRing(static_cast<UInt8*>(pointer), pointer ? size : 0, bytesPerSampleFrame_,
                         alternateChannels_, pointer ? getExtensionSize() : 0);
}

void VelmorUSBAudioOutputTransfers::completionStarts() {
  setStarted(true);
  stream_->setTransferredPosition(ringPosition_);
}

void VelmorUSBAudioOutputTransfers::listSubmitted(UInt32 listStart, UInt32 listBytes) {
  stream_->listSubmitted(listStart, listBytes);
}

void VelmorUSBAudioOutputTransfers::replaceAvailableFormats(UInt32 channels, UInt32 driverTag) {
  VelmorUSBAudioStreamDevice* owner = device();
  // Without a device the stream gets a null rate array.
  stream_->replaceAvailableFormats(channels, driverTag,
                                   owner ? owner->getSampleRateArray() : nullptr);
}
