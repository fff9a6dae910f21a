/*
 * Keeps the fields of one streaming alternate setting, copied from raw class-specific descriptors
 * so that the getters need no access to the parsed buffer. The three setters work in any order,
 * and each one replaces its own struct only after its checks pass, so a refused descriptor leaves
 * the earlier values, which are zeros at first.
 */
#include "VelmorUSBAudio0200StreamInterface3.h"

#include "AudioClassDescriptors.h"

OSDefineMetaClassAndStructors(VelmorUSBAudio0200StreamInterface3, VelmorUSBAudioStreamInterface3)

IOReturn VelmorUSBAudio0200StreamInterface3::setGeneral(const IOUSBDescriptorHeader* descriptor) {
  if (!isClassSpecific(descriptor, 16, kAudioSubtypeGeneral)) return kIOReturnBadArgument;
  const UInt8* b = reinterpret_cast<const UInt8*>(descriptor);
  // Bytes 6 to 9 are the format bits and 11 to 14 the channel map, both little endian. Byte 15 is
  // the last one read, hence the minimum length of 16.
  general_ = {b[0], b[1], b[2], b[3], b[4], b[5], readLE32(b + 6), b[10], readLE32(b + 11), b[15]};
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudio0200StreamInterface3::setFormatType(
    const IOUSBDescriptorHeader* descriptor) {
  if (!isClassSpecific(descriptor, 6, kAudioSubtypeFormatType)) return kIOReturnBadArgument;
  const UInt8* b = reinterpret_cast<const UInt8*>(descriptor);
  if (b[3] != 1) return kIOReturnUnsupported;
  formatType_ = {b[0], b[1], b[2], b[3], b[4], b[5]};
  return kIOReturnSuccess;
}

IOReturn VelmorUSBAudio0200StreamInterface3::setAudioDataEndpoint(
    const IOUSBDescriptorHeader* descriptor) {
  if (!descriptor || descriptor->bLength < 8) return kIOReturnBadArgument;
  const UInt8* b = reinterpret_cast<const UInt8*>(descriptor);
  dataEndpoint_ = {b[0], b[1], b[2], b[3], b[4], b[5], readLE16(b + 6)};
  return kIOReturnSuccess;
}

UInt8 VelmorUSBAudio0200StreamInterface3::getBytesPerSample() const {
  return bytesPerSample(formatType_.bSubslotSize, formatType_.bBitResolution);
}

UInt16 VelmorUSBAudio0200StreamInterface3::getBytesPerInterval() const {
  VelmorUSBAudioEndpointCompanion3* companion = getEndpointCompanion(0);
  return companion ? companion->getBytesPerInterval() : 0;
}
