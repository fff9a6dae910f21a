/*
 * Brings a USB device into the configuration the driver works with. It models the last
 * configuration's descriptors, selects that configuration if needed, then looks up the hub chain.
 * A separate helper reads the start offset from the service's properties.
 */
#include "VelmorUSBAudioConfigurationSetUp.h"

#include <libkern/c++/OSNumber.h>

#include "VelmorUSBAudioConfiguration3.h"
#include "VelmorUSBAudioVendorRequests.h"

IOReturn VelmorUSBAudioConfigurationSetUp::run(IOUSBHostDevice* usb,
                                               const VelmorUSBAudioVendorRequests& requests,
                                               VelmorUSBAudioConfiguration3** model,
                                               bool* fullSpeedBehindHighSpeedHub) {
  const IOUSBDeviceDescriptor* device = usb->getDeviceDescriptor();
  *model = new VelmorUSBAudioConfiguration3;
  if (!(*model)->init(device->idVendor, device->idProduct, device->bcdDevice)) {
    return kIOReturnNoMemory;
  }
  if (device->bNumConfigurations == 0) return kIOReturnNoDevice;
  // Descriptor indexes start at 0, so the last of two configurations is index 1.
  const IOUSBConfigurationDescriptor* configuration =
      usb->getConfigurationDescriptor(device->bNumConfigurations - 1);
  if (!configuration) return kIOReturnNoDevice;
  IOReturn result = (*model)->attach(configuration);
  if (result != kIOReturnSuccess) return result;

  UInt8 current = 0;
  StandardUSB::DeviceRequest getConfiguration{0x80, kIOUSBDeviceRequestGetConfiguration, 0, 0, 1};
  result = requests.deviceRequest(getConfiguration, &current, false);
  // A failed read counts as a mismatch, so the configuration is then set anyway.
  if (result != kIOReturnSuccess || current != configuration->bConfigurationValue) {
    result = usb->setConfiguration(configuration->bConfigurationValue, true);
    if (result != kIOReturnSuccess) return result;
  }

  if (usb->getSpeed() == kUSBHostConnectionSpeedFull) {
    // The walk goes up to the root, so a high-speed hub several levels above also counts. The flag
    // is only ever raised here; the caller must start it at false.
    for (IORegistryEntry* entry = usb->getParentEntry(gIOUSBPlane); entry;
         entry = entry->getParentEntry(gIOUSBPlane)) {
      IOUSBHostDevice* hub = OSDynamicCast(IOUSBHostDevice, entry);
      if (hub && hub->getSpeed() == kUSBHostConnectionSpeedHigh)
        *fullSpeedBehindHighSpeedHub = true;
    }
  }
  return kIOReturnSuccess;
}

SInt32 VelmorUSBAudioConfigurationSetUp::adjustStartSamples(const IOService* service) {
  auto* number = OSDynamicCast(OSNumber, service->getProperty("AdjustStartSamples"));
  // OSNumber hands back unsigned bits; the cast turns 0xFFFFFFF6 back into -10.
  const auto samples = static_cast<SInt32>(number ? number->unsigned32BitValue() : 0);
  return samples >= -48 && samples <= 48 ? samples : 0;
}
