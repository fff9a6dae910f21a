#include "VelmorUSBAudioInputTransfers.h"

#include "VelmorUSBAudioInputStream.h"
#include "VelmorUSBAudioStreamDevice.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioInputTransfers, VelmorUSBAudioInputStream3)

VelmorUSBAudioInputTransfers* VelmorUSBAudioInputTransfers::forStream(
    VelmorUSBAudioInputStream* stream) {
  auto* transfers = new VelmorUSBAudioInputTransfers;
  transfers->m_stream = stream;
  transfers->m_ringHoldsAlternateChannels = true;
  transfers->m_places = {381, 440, 568};
  return transfers;
}

IOReturn VelmorUSBAudioInputTransfers::setFormatCore(const IOAudioStreamFormat* format,
                                                     OSDictionary*, bool) {
  if (!format) return kIOReturnBadArgument;
  format_ = *format;
  return kIOReturnSuccess;
}

void VelmorUSBAudioInputTransfers::setSampleBuffer(void* pointer, UInt32 size) {
  VelmorUSBAudioInputStream3::setSampleBuffer(pointer, size);
  m_stream->transfersRing(static_cast<UInt8*>(pointer), pointer ? size : 0, m_bytesPerSampleFrame,
                          m_alternateChannels, 0);
}

void VelmorUSBAudioInputTransfers::ringPositionChanged() {
  m_stream->transfersWrote(m_ringPosition);
}

void VelmorUSBAudioInputTransfers::replaceAvailableFormats(UInt32 channels, UInt32 driverTag) {
  VelmorUSBAudioStreamDevice* owner = device();
  m_stream->replaceAvailableFormats(channels, driverTag,
                                    owner ? owner->getSampleRateArray() : nullptr);
}
