#pragma once
// What a simulated USB device provides to the host stack, and how it is
// plugged in. The host stack owns every transfer; the device keeps the ones
// queued on its endpoints and hands each back with complete().

#include <IOKit/usb/USB.h>

#include <cstdint>
#include <memory>
#include <vector>

class IOUSBHostDevice;

namespace platform::usb {

class Transfer {
 public:
  virtual ~Transfer() = default;
  virtual uint8_t* data() = 0;
  virtual uint32_t length() const = 0;
  // Hands the transfer back; its completion runs on the completion context.
  virtual void complete(IOReturn status, uint32_t transferred) = 0;
};

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  virtual std::vector<uint8_t> deviceDescriptor() const = 0;
  virtual size_t configurationCount() const = 0;
  // The bytes the device returns for the configuration (they may be fewer
  // than its wTotalLength says).
  virtual std::vector<uint8_t> configurationDescriptor(size_t index) const = 0;
  // Empty when the device has no such string.
  virtual std::vector<uint8_t> stringDescriptor(uint8_t index, uint16_t language) const = 0;
  virtual uint8_t speed() const = 0;
  virtual uint32_t locationID() const = 0;
  // A request on the default pipe; data holds wLength bytes. replyDelay is
  // how long (platform-clock nanoseconds) the device takes to answer; the
  // host gives up after the request's completion time-out.
  virtual IOReturn controlRequest(const StandardUSB::DeviceRequest& request, void* data,
                                  uint32_t& transferred, uint64_t& replyDelay) = 0;
  // The configuration value the host sets when the device is plugged; 0
  // leaves it unconfigured.
  virtual uint8_t initialConfiguration() const { return 0; }
  // A bus reset: the device returns to its unconfigured state.
  virtual void busReset() {}
  virtual uint64_t frameNumber(uint64_t* time) = 0;
  virtual void queueTransfer(uint8_t endpointAddress, Transfer* transfer) = 0;
  // Gives back the transfers still queued on the endpoint.
  virtual std::vector<Transfer*> takeTransfers(uint8_t endpointAddress) = 0;
};

class HostController {
 public:
  // Publishes the device below the controller, or below a hub device in the
  // USB plane, sets its initial configuration (publishing and matching its
  // interfaces), and starts matching on it. The registry holds the device.
  static IOUSBHostDevice* plug(std::shared_ptr<DeviceBackend> backend,
                               IOUSBHostDevice* hub = nullptr);
  // Fails the device's queued transfers (kIOReturnAborted), refuses further
  // requests (kIOReturnNoDevice) and terminates it with its clients.
  static void unplug(IOUSBHostDevice* device);
  // Returns once every completion handed back so far has run.
  static void drainCompletions();
};

}  // namespace platform::usb
