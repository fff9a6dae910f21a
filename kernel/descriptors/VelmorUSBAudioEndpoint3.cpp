/*
 * Copies an endpoint descriptor, with its two optional audio bytes, into a reference-counted
 * object.
 */
#include "VelmorUSBAudioEndpoint3.h"

#include "DescriptorLeaf.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioEndpoint3, OSObject)

VelmorUSBAudioEndpoint3* VelmorUSBAudioEndpoint3::withDescriptor(
    const IOUSBEndpointDescriptor* descriptor) {
  return makeDescriptorLeaf<VelmorUSBAudioEndpoint3>(descriptor);
}

IOReturn VelmorUSBAudioEndpoint3::attach(const IOUSBEndpointDescriptor* descriptor) {
  descriptor_ = {};
  refresh_ = 0;
  synchAddress_ = 0;
  if (!descriptor || descriptor->bLength < 7) return kIOReturnBadArgument;
  descriptor_ = *descriptor;
  // Bytes 7 and 8 lie past the standard 7-byte struct, so they are read from the caller's buffer.
  // A 7-byte descriptor leaves both at 0.
  if (descriptor_.bLength >= 9) {
    const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
    refresh_ = bytes[7];
    synchAddress_ = bytes[8];
  }
  return kIOReturnSuccess;
}
