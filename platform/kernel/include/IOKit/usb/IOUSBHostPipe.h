#pragma once
// One endpoint of an interface's current alternate setting. The pipe belongs
// to that setting: once the interface selects another one (or ends), the
// pipe answers kIOReturnNoDevice. Each pipe runs its completions on a
// completion context of its own.

#include <IOKit/IOMemoryDescriptor.h>
#include <IOKit/usb/IOUSBHostFamily.h>

#include <atomic>

class IOService;
class IOUSBHostDevice;
class IOUSBHostInterface;

namespace platform::kernel {
class KernelThread;
}

class IOUSBHostPipe : public OSObject {
  OSDeclareDefaultStructors(IOUSBHostPipe)

 public:
  const IOUSBEndpointDescriptor* getEndpointDescriptor() const { return &descriptor_; }

  // Queues a transfer; the completion runs on the completion context.
  IOReturn io(IOMemoryDescriptor* dataBuffer, uint32_t dataBufferLength,
              IOUSBHostCompletion* completion, uint32_t completionTimeoutMs = 0);
  // Schedules a frame list of an isochronous endpoint: frameListCount
  // records from firstFrameNumber (1 ms frames at every speed; a frame holds
  // as many records as the endpoint has transactions per frame). The
  // records' bytes lie one after the other in dataBuffer. The records stay
  // the caller's until the completion has run. kIOReturnIsoTooOld for a list
  // whose first frame has begun, kIOReturnIsoTooNew for one more than a
  // second ahead.
  IOReturn io(IOMemoryDescriptor* dataBuffer, IOUSBHostIsochronousFrame* frameList,
              uint32_t frameListCount, uint64_t firstFrameNumber,
              IOUSBHostIsochronousCompletion* completion);
  // Completes every queued transfer of this pipe with withError and returns
  // once their completions have run (at once when called on this pipe's
  // completion context).
  IOReturn abort(IOOptionBits options = 0, IOReturn withError = kIOReturnAborted,
                 IOService* forClient = nullptr);
  // Sends the endpoint-halt CLEAR_FEATURE when withRequest is set.
  IOReturn clearStall(bool withRequest);

  // bytesPerInterval: the SuperSpeed companion's, 0 without one.
  static IOUSBHostPipe* withEndpoint(IOUSBHostDevice* device,
                                     const IOUSBEndpointDescriptor* descriptor,
                                     uint16_t bytesPerInterval = 0);

 protected:
  void free() override;

 private:
  friend class IOUSBHostInterface;
  // The setting that owns the pipe ended: refuse from now on, abort what is queued.
  void invalidate();

  IOUSBHostDevice* device_ = nullptr;  // retained
  IOUSBEndpointDescriptor descriptor_{};
  uint16_t bytesPerInterval_ = 0;
  std::atomic<bool> valid_{true};
  platform::kernel::KernelThread* context_ = nullptr;
};
