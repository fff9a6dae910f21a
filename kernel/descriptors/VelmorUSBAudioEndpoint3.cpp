#include "VelmorUSBAudioEndpoint3.h"

#include "DescriptorLeaf.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioEndpoint3, OSObject)

VelmorUSBAudioEndpoint3* VelmorUSBAudioEndpoint3::withDescriptor(
    const IOUSBEndpointDescriptor* descriptor) {
  return makeDescriptorLeaf<VelmorUSBAudioEndpoint3>(descriptor);
}

IOReturn VelmorUSBAudioEndpoint3::attach(const IOUSBEndpointDescriptor* descriptor) {
  m_descriptor = {};
  m_refresh = 0;
  m_synchAddress = 0;
  if (!descriptor || descriptor->bLength < 7) return kIOReturnBadArgument;
  m_descriptor = *descriptor;
  if (m_descriptor.bLength >= 9) {
    const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
    m_refresh = bytes[7];
    m_synchAddress = bytes[8];
  }
  return kIOReturnSuccess;
}
