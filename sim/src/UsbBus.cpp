/*
 * Gives devices plugged into one bus a common frame clock, joined before the host controller sees
 * them, unless they chose their own.
 */
#include "sim/UsbBus.h"

namespace sim {

UsbBus::UsbBus() : clock_(std::make_shared<FrameClock>()) {}

IOUSBHostDevice* UsbBus::plug(const std::shared_ptr<SimulatedUsbDevice>& device,
                              IOUSBHostDevice* hub) {
  device->joinBusFrameClock(clock_);
  return platform::usb::HostController::plug(device, hub);
}

void UsbBus::unplug(IOUSBHostDevice* device) {
  platform::usb::HostController::unplug(device);
}

}  // namespace sim
