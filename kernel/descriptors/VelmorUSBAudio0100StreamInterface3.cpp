#include "VelmorUSBAudio0100StreamInterface3.h"

#include <IOKit/IOLib.h>

#include <algorithm>
#include <cstring>

#include "AudioClassDescriptors.h"

OSDefineMetaClassAndStructors(VelmorUSBAudio0100StreamInterface3, VelmorUSBAudioStreamInterface3)

IOReturn VelmorUSBAudio0100StreamInterface3::setGeneral(const IOUSBDescriptorHeader* descriptor) {
  if (!isClassSpecific(descriptor, 7, kAudioSubtypeGeneral)) return kIOReturnBadArgument;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
  m_general = {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], readLE16(bytes + 5)};
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudio0100StreamInterface3::setFormatType(
    const IOUSBDescriptorHeader* descriptor) {
  if (!isClassSpecific(descriptor, 11, kAudioSubtypeFormatType)) return kIOReturnBadArgument;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
  if (bytes[3] != 1) return kIOReturnUnsupported;
  const UInt8 length = descriptor->bLength;
  FormatType head{};
  std::memcpy(&head, bytes, std::min<size_t>(length, sizeof(head)));
  // bSamFreqType 0 is a continuous range: a lower and an upper bound.
  const UInt32 wanted = head.bSamFreqType ? head.bSamFreqType : 2;
  const UInt32 count = std::min<UInt32>(wanted, (length - 8u) / 3u);
  auto* rates = static_cast<UInt32*>(IOMalloc(count * sizeof(UInt32)));
  if (!rates) return kIOReturnNoMemory;
  for (UInt32 i = 0; i < count; ++i) rates[i] = readLE24(bytes + 8 + 3 * i);
  freeSampleRates();
  m_formatType = head;
  m_sampleRates = rates;
  m_sampleRateCount = count;
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudio0100StreamInterface3::setAudioDataEndpoint(
    const IOUSBDescriptorHeader* descriptor) {
  if (!descriptor || descriptor->bLength < 7) return kIOReturnBadArgument;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
  m_dataEndpoint = {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], readLE16(bytes + 5)};
  return kIOReturnSuccess;
}

bool VelmorUSBAudio0100StreamInterface3::isAvailableSampleRate(UInt32 rate) const {
  if (!m_sampleRates) return false;
  if (m_formatType.bSamFreqType == 0) {
    // A range cut short by its descriptor has no upper bound to test against.
    return m_sampleRateCount == 2 && m_sampleRates[0] <= rate && rate <= m_sampleRates[1];
  }
  return std::find(m_sampleRates, m_sampleRates + m_sampleRateCount, rate) !=
         m_sampleRates + m_sampleRateCount;
}

UInt8 VelmorUSBAudio0100StreamInterface3::getBytesPerSample() const {
  return bytesPerSample(m_formatType.bSubframeSize, m_formatType.bBitResolution);
}

UInt32 VelmorUSBAudio0100StreamInterface3::getSampleRate(UInt32 index) const {
  return index < m_sampleRateCount ? m_sampleRates[index] : 0;
}

void VelmorUSBAudio0100StreamInterface3::freeSampleRates() {
  if (m_sampleRates) IOFree(m_sampleRates, m_sampleRateCount * sizeof(UInt32));
  m_sampleRates = nullptr;
  m_sampleRateCount = 0;
}

void VelmorUSBAudio0100StreamInterface3::free() {
  freeSampleRates();
  VelmorUSBAudioStreamInterface3::free();
}
