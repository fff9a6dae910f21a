#pragma once
// One endpoint of an interface's current alternate setting.

#include <IOKit/IOMemoryDescriptor.h>
#include <IOKit/usb/IOUSBHostFamily.h>

class IOService;
class IOUSBHostDevice;

class IOUSBHostPipe : public OSObject {
  OSDeclareDefaultStructors(IOUSBHostPipe)

 public:
  const IOUSBEndpointDescriptor* getEndpointDescriptor() const { return &descriptor_; }

  // Queues a transfer; the completion runs on the completion context.
  IOReturn io(IOMemoryDescriptor* dataBuffer, uint32_t dataBufferLength,
              IOUSBHostCompletion* completion, uint32_t completionTimeoutMs = 0);
  // Completes every queued transfer with withError and returns once their
  // completions have run (at once when called on the completion context).
  IOReturn abort(IOOptionBits options = 0, IOReturn withError = kIOReturnAborted,
                 IOService* forClient = nullptr);
  // Sends the endpoint-halt CLEAR_FEATURE when withRequest is set.
  IOReturn clearStall(bool withRequest);

  static IOUSBHostPipe* withEndpoint(IOUSBHostDevice* device,
                                     const IOUSBEndpointDescriptor* descriptor);

 protected:
  void free() override;

 private:
  IOUSBHostDevice* device_ = nullptr;  // retained
  IOUSBEndpointDescriptor descriptor_{};
};
