#include "VelmorUSBAudioOutputTransfers.h"

#include "VelmorUSBAudioOutputStream.h"
#include "VelmorUSBAudioStreamDevice.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioOutputTransfers, VelmorUSBAudioOutputStream3)

VelmorUSBAudioOutputTransfers* VelmorUSBAudioOutputTransfers::forStream(
    VelmorUSBAudioOutputStream* stream) {
  auto* transfers = new VelmorUSBAudioOutputTransfers;
  transfers->m_stream = stream;
  transfers->m_ringHoldsAlternateChannels = true;
  transfers->m_places = {483, 516, 546, 560};
  return transfers;
}

IOReturn VelmorUSBAudioOutputTransfers::setFormatCore(const IOAudioStreamFormat* format,
                                                      OSDictionary*, bool) {
  if (!format) return kIOReturnBadArgument;
  format_ = *format;
  return kIOReturnSuccess;
}

void VelmorUSBAudioOutputTransfers::setSampleBuffer(void* pointer, UInt32 size) {
  VelmorUSBAudioOutputStream3::setSampleBuffer(pointer, size);
  m_stream->transfersRing(static_cast<UInt8*>(pointer), pointer ? size : 0, m_bytesPerSampleFrame,
                          m_alternateChannels, pointer ? getExtensionSize() : 0);
}

void VelmorUSBAudioOutputTransfers::completionStarts() {
  setStarted(true);
  m_stream->setTransferredPosition(m_ringPosition);
}

void VelmorUSBAudioOutputTransfers::listSubmitted(UInt32 listStart, UInt32 listBytes) {
  m_stream->listSubmitted(listStart, listBytes);
}

void VelmorUSBAudioOutputTransfers::replaceAvailableFormats(UInt32 channels, UInt32 driverTag) {
  VelmorUSBAudioStreamDevice* owner = device();
  m_stream->replaceAvailableFormats(channels, driverTag,
                                    owner ? owner->getSampleRateArray() : nullptr);
}
