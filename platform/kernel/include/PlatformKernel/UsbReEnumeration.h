#pragma once
// Re-enumeration of a device on the simulated bus, as user space asks for it
// through the USB device interface: the device is unplugged and the same
// hardware plugged in again at the same place.

class IOUSBHostDevice;

namespace platform::usb {

// The new device object, or null when the device was already gone.
IOUSBHostDevice* reEnumerate(IOUSBHostDevice* device);

}  // namespace platform::usb
