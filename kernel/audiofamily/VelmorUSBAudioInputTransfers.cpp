/*
 * Connects the input transfers to the family's stream: a new ring, a moved write position and a
 * new set of formats are each handed on through stream_. forStream sets that pointer, and the
 * overrides use it without a null test.
 */
#include "VelmorUSBAudioInputTransfers.h"

#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioStreamDevice.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioInputTransfers, VelmorUSBAudioInputStream3)

VelmorUSBAudioInputTransfers* VelmorUSBAudioInputTransfers::forStream(
    VelmorUSBAudioInputStream* stream) {
  auto* transfers = new VelmorUSBAudioInputTransfers;
  transfers->stream_ = stream;
  transfers->ringHoldsAlternateChannels_ = true;
  transfers->places_ = {381, 440, 568};
  return transfers;
}

IOReturn VelmorUSBAudioInputTransfers::setFormatCore(const IOAudioStreamFormat* format,
                                                     OSDictionary*, bool) {
  // A null format leaves the stored one as it was. The dictionary and the driver flag are not
  // used.
  if (!format) return kIOReturnBadArgument;
  format_ = *format;
  return kIOReturnSuccess;
}

void VelmorUSBAudioInputTransfers::setSampleBuffer(void* pointer, UInt32 size) {
  VelmorUSBAudioInputStream3::setSampleBuffer(pointer, size);
  // A null pointer is passed on with size 0, whatever size came in. The final 0 asks for no
  // extension behind an input ring.
  stream_->transfersRing(static_cast<UInt8*>(pointer), pointer ? size : 0, bytesPerSampleFrame_,
                         alternateChannels_, 0);
}

void VelmorUSBAudioInputTransfers::ringPositionChanged() {
  stream_->transfersWrote(ringPosition_);
}

void VelmorUSBAudioInputTransfers::replaceAvailableFormats(UInt32 channels, UInt32 driverTag) {
  VelmorUSBAudioStreamDevice* owner = device();
  stream_->replaceAvailableFormats(channels, driverTag,
                                   owner ? owner->getSampleRateArray() : nullptr);
}
