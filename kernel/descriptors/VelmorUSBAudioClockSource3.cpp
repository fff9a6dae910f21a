/*
 * Copies a clock source descriptor into a reference-counted object after a check of its length.
 */
#include "VelmorUSBAudioClockSource3.h"

#include "DescriptorLeaf.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioClockSource3, OSObject)

VelmorUSBAudioClockSource3* VelmorUSBAudioClockSource3::withDescriptor(
    const VelmorUSBAudioClockSourceDescriptor* descriptor) {
  return makeDescriptorLeaf<VelmorUSBAudioClockSource3>(descriptor);
}

IOReturn VelmorUSBAudioClockSource3::attach(const VelmorUSBAudioClockSourceDescriptor* descriptor) {
  // Cleared first, so a refused descriptor leaves zeros and not the fields of an earlier one.
  descriptor_ = {};
  if (!descriptor || descriptor->bLength < 8) return kIOReturnBadArgument;
  descriptor_ = *descriptor;
  return kIOReturnSuccess;
}
