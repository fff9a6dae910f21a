#include "VelmorUSBAudioEndpoint3.h"

#include "DescriptorLeaf.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioEndpoint3, OSObject)

VelmorUSBAudioEndpoint3* VelmorUSBAudioEndpoint3::withDescriptor(
    const IOUSBEndpointDescriptor* descriptor) {
  return makeDescriptorLeaf<VelmorUSBAudioEndpoint3>(descriptor);
}

IOReturn VelmorUSBAudioEndpoint3::attach(const IOUSBEndpointDescriptor* descriptor) {
  m_descriptor = {};
  if (!descriptor || descriptor->bLength < 7) return kIOReturnBadArgument;
  m_descriptor.bLength = descriptor->bLength;
  m_descriptor.bDescriptorType = descriptor->bDescriptorType;
  m_descriptor.bEndpointAddress = descriptor->bEndpointAddress;
  m_descriptor.bmAttributes = descriptor->bmAttributes;
  m_descriptor.wMaxPacketSize = descriptor->wMaxPacketSize;
  m_descriptor.bInterval = descriptor->bInterval;
  if (m_descriptor.bLength >= 9) {
    const UInt8* bytes = reinterpret_cast<const UInt8*>(descriptor);
    m_descriptor.bRefresh = bytes[7];
    m_descriptor.bSynchAddress = bytes[8];
  }
  return kIOReturnSuccess;
}
