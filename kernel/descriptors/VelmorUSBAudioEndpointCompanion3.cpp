/*
 * Copies a companion descriptor into a reference-counted object once its length has been checked.
 */
#include "VelmorUSBAudioEndpointCompanion3.h"

#include "DescriptorLeaf.h"

OSDefineMetaClassAndStructors(VelmorUSBAudioEndpointCompanion3, OSObject)

VelmorUSBAudioEndpointCompanion3* VelmorUSBAudioEndpointCompanion3::withDescriptor(
    const IOUSBSuperSpeedEndpointCompanionDescriptor* descriptor) {
  return makeDescriptorLeaf<VelmorUSBAudioEndpointCompanion3>(descriptor);
}

IOReturn VelmorUSBAudioEndpointCompanion3::attach(
    const IOUSBSuperSpeedEndpointCompanionDescriptor* descriptor) {
  // Reset before the check, so after a refused descriptor the getters return 0 and not old values.
  descriptor_ = {};
  if (!descriptor || descriptor->bLength < 6) return kIOReturnBadArgument;
  descriptor_ = *descriptor;
  return kIOReturnSuccess;
}
