#pragma once
// The simulated bus: one frame clock for every device on it; plugging
// publishes a device in the kernel registry (behind a hub when given),
// unplugging terminates it.

#include <memory>

#include "sim/SimulatedUsbDevice.h"

class IOUSBHostDevice;

namespace sim {

class UsbBus {
 public:
  UsbBus();
  FrameClock& frameClock() { return *clock_; }

  IOUSBHostDevice* plug(const std::shared_ptr<SimulatedUsbDevice>& device,
                        IOUSBHostDevice* hub = nullptr);
  void unplug(IOUSBHostDevice* device);

 private:
  std::shared_ptr<FrameClock> clock_;
};

}  // namespace sim
