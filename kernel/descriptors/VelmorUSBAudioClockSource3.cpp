#include "VelmorUSBAudioClockSource3.h"

#include "DescriptorLeaf.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioClockSource3, OSObject)

VelmorUSBAudioClockSource3* VelmorUSBAudioClockSource3::withDescriptor(
    const VelmorUSBAudioClockSourceDescriptor* descriptor) {
  return makeDescriptorLeaf<VelmorUSBAudioClockSource3>(descriptor);
}

IOReturn VelmorUSBAudioClockSource3::attach(const VelmorUSBAudioClockSourceDescriptor* descriptor) {
  m_descriptor = {};
  if (!descriptor || descriptor->bLength < 8) return kIOReturnBadArgument;
  m_descriptor = *descriptor;
  return kIOReturnSuccess;
}
