/*
 * Re-enumerates a connected device by unplugging it and plugging its backend in again below the
 * same hub.
 */
#include <IOKit/usb/IOUSBHostDevice.h>
#include <PlatformKernel/UsbDeviceBackend.h>
#include <PlatformKernel/UsbReEnumeration.h>

namespace platform::usb {

IOUSBHostDevice* reEnumerate(IOUSBHostDevice* device) {
  if (!device || device->isInactive() || !device->isConnected()) return nullptr;
  // Backend and hub are secured before the unplug, as a disconnected device no longer returns its
  // backend.
  std::shared_ptr<DeviceBackend> backend = device->backend();
  IOUSBHostDevice* hub = OSDynamicCast(IOUSBHostDevice, device->getParentEntry(gIOUSBPlane));
  if (hub) hub->retain();
  HostController::unplug(device);
  IOUSBHostDevice* replugged = backend ? HostController::plug(backend, hub) : nullptr;
  if (hub) hub->release();
  return replugged;
}

}  // namespace platform::usb
