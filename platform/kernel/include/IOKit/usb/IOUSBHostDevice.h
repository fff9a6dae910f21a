#pragma once
// A USB device on the simulated bus, published by the host controller.

#include <IOKit/IOMemoryDescriptor.h>
#include <IOKit/IOService.h>
#include <IOKit/usb/IOUSBHostFamily.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::usb {
class DeviceBackend;
class HostController;
class IsochronousTransfer;
class Transfer;
}  // namespace platform::usb

class IOUSBHostDevice : public IOService {
  OSDeclareDefaultStructors(IOUSBHostDevice)

 public:
  const IOUSBDeviceDescriptor* getDeviceDescriptor() const { return &deviceDescriptor_; }
  // The configuration at index, or null when there is none or the device did
  // not return all wTotalLength bytes of it.
  const IOUSBConfigurationDescriptor* getConfigurationDescriptor(UInt8 index) const;
  // The current configuration, null when unconfigured.
  const IOUSBConfigurationDescriptor* getConfigurationDescriptor() const;

  // Sends SET_CONFIGURATION; the interfaces of the new configuration are
  // published (and matched with matchInterfaces), those of the old one ended.
  IOReturn setConfiguration(UInt8 bConfigurationValue, bool matchInterfaces = true);

  // A bus reset: the device is unconfigured and its interfaces end. It is not
  // enumerated again, so drivers are not matched anew.
  IOReturn reset();

  // A control request on the default pipe, waiting for its end on the
  // platform clock; kIOReturnTimeout after completionTimeoutMs (0: no limit).
  IOReturn deviceRequest(IOService* forClient, StandardUSB::DeviceRequest& request,
                         void* dataBuffer, uint32_t& bytesTransferred,
                         uint32_t completionTimeoutMs = kUSBHostStandardRequestCompletionTimeout);
  IOReturn deviceRequest(IOService* forClient, StandardUSB::DeviceRequest& request,
                         IOMemoryDescriptor* dataBuffer, uint32_t& bytesTransferred,
                         uint32_t completionTimeoutMs = kUSBHostStandardRequestCompletionTimeout);

  UInt8 getSpeed() const { return speed_; }
  // The 1 ms frame counter and, when asked, the uptime at which it was read;
  // 0 once the device is gone.
  uint64_t getFrameNumber(AbsoluteTime* theTime = nullptr) const;
  // The string descriptor, or null; free it with freeDescriptor.
  const IOUSBStringDescriptor* copyStringDescriptor(UInt8 index, UInt16 languageID = 0) const;
  void freeDescriptor(const void* descriptor) const;

  bool matchPropertyTable(OSDictionary* table, SInt32* score) override;

  // For the host stack's own objects.
  std::shared_ptr<platform::usb::DeviceBackend> backend() const;
  // Queues the transfer on the endpoint; kIOReturnNoDevice once unplugged, so
  // no transfer is queued after unplug has failed the queued ones.
  IOReturn queueTransfer(UInt8 endpointAddress, platform::usb::Transfer* transfer);
  // Schedules a frame list; the device's answer, or kIOReturnNoDevice.
  IOReturn queueIsochronous(UInt8 endpointAddress, platform::usb::IsochronousTransfer* transfer);
  bool isConnected() const { return connected_.load(); }

 protected:
  void free() override;

 private:
  friend class platform::usb::HostController;
  bool initWithBackend(std::shared_ptr<platform::usb::DeviceBackend> backend);
  void disconnect();
  void terminateInterfaces();

  mutable std::mutex mutex_;  // guards backend_
  std::shared_ptr<platform::usb::DeviceBackend> backend_;
  std::atomic<bool> connected_{false};
  IOUSBDeviceDescriptor deviceDescriptor_{};
  std::vector<std::vector<UInt8>> configurations_;  // as read at connection
  std::atomic<int> currentConfiguration_{-1};       // index into configurations_
  UInt8 speed_ = kUSBHostConnectionSpeedFull;
};
