#pragma once
// What a simulated USB device provides to the host stack, and how it is
// plugged in. The host stack owns every transfer; the device keeps the ones
// queued on its endpoints and hands each back with complete(). Each transfer
// names the pipe that queued it, so an old pipe of an endpoint address never
// takes a newer pipe's transfers.

#include <IOKit/usb/IOUSBHostFamily.h>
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
  // The pipe that queued it.
  virtual const void* owner() const = 0;
};

// A frame list: data() holds the records' bytes one after the other, each
// record taking its request count. The device sets every record's status,
// complete count and time stamp before it calls complete().
class IsochronousTransfer : public Transfer {
 public:
  virtual IOUSBHostIsochronousFrame* frames() = 0;
  virtual uint32_t frameCount() const = 0;
  // The 1 ms frame of the first record.
  virtual uint64_t firstFrame() const = 0;
  virtual const IOUSBEndpointDescriptor& endpoint() const = 0;
  // The SuperSpeed companion's bytes per interval, 0 without one.
  virtual uint16_t bytesPerInterval() const = 0;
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
  // Gives back the transfers still queued on the endpoint, only those of
  // one pipe when owner is given.
  virtual std::vector<Transfer*> takeTransfers(uint8_t endpointAddress,
                                               const void* owner = nullptr) = 0;
  // Schedules a frame list. A list whose first frame has begun answers
  // kIOReturnIsoTooOld, one that starts more than a second ahead
  // kIOReturnIsoTooNew; an endpoint that carries no frame lists
  // kIOReturnUnsupported. Nothing is queued on an error.
  virtual IOReturn queueIsochronous(uint8_t, IsochronousTransfer*) { return kIOReturnUnsupported; }
};

class HostController {
 public:
  // Publishes the device below the controller, or below a hub device in the
  // USB plane, sets its initial configuration (publishing and matching its
  // interfaces), and starts matching on it. The registry holds the device.
  static IOUSBHostDevice* plug(std::shared_ptr<DeviceBackend> backend,
                               IOUSBHostDevice* hub = nullptr);
  // Terminates the device with its clients (their willTerminate runs while
  // the device still answers), then fails what is still queued
  // (kIOReturnAborted) and refuses further requests (kIOReturnNoDevice).
  static void unplug(IOUSBHostDevice* device);
  // Returns once every completion handed back so far has run, on every
  // pipe's completion context.
  static void drainCompletions();
};

}  // namespace platform::usb
