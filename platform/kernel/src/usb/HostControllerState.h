#pragma once
// The host controller's own parts shared by the USB objects.

#include <IOKit/IOMemoryDescriptor.h>
#include <IOKit/IORegistryEntry.h>
#include <IOKit/usb/IOUSBHostFamily.h>
#include <PlatformKernel/UsbDeviceBackend.h>

#include "KernelThread.h"

namespace platform::usb {

// Completion contexts: every pipe runs its completions on a thread of its
// own, so the completions of two pipes run concurrently as on a real host.
// Threads are kept for later pipes when a pipe ends (a thread cannot end
// itself from inside its last completion).
kernel::KernelThread* acquireCompletionContext();
void releaseCompletionContext(kernel::KernelThread* context);
// Returns once every context ran what it was handed (except the caller's own).
void drainCompletionContexts();

// Hands a transfer back as the host does when it gives up on it: every
// record of a frame list ends with the status and no bytes (a device hands
// a list back only once all its frames have passed).
void failTransfer(Transfer* transfer, IOReturn status);

// A transfer queued by a pipe; it ends itself after its completion ran.
class PipeTransfer final : public Transfer, public kernel::KernelThread::Item {
 public:
  PipeTransfer(IOMemoryDescriptor* buffer, uint32_t length, const IOUSBHostCompletion& completion,
               kernel::KernelThread* context, const void* owner);
  uint8_t* data() override;
  uint32_t length() const override { return length_; }
  void complete(IOReturn status, uint32_t transferred) override;
  const void* owner() const override { return owner_; }
  void run() override;
  // Ends a transfer that was never queued; its completion does not run.
  void discard() { delete this; }

 private:
  ~PipeTransfer() override;
  IOMemoryDescriptor* buffer_;  // retained
  uint32_t length_;
  IOUSBHostCompletion completion_;
  kernel::KernelThread* context_;
  const void* owner_;
  IOReturn status_ = kIOReturnSuccess;
  uint32_t transferred_ = 0;
};

// A frame list queued by an isochronous pipe.
class IsochronousPipeTransfer final : public IsochronousTransfer,
                                      public kernel::KernelThread::Item {
 public:
  struct Shape {
    IOUSBHostIsochronousFrame* frames;
    uint32_t frameCount;
    uint64_t firstFrame;
    IOUSBEndpointDescriptor endpoint;
    uint16_t bytesPerInterval;
  };
  IsochronousPipeTransfer(IOMemoryDescriptor* buffer, const Shape& shape,
                          const IOUSBHostIsochronousCompletion& completion,
                          kernel::KernelThread* context, const void* owner);
  uint8_t* data() override;
  uint32_t length() const override { return length_; }
  void complete(IOReturn status, uint32_t transferred) override;
  const void* owner() const override { return owner_; }
  IOUSBHostIsochronousFrame* frames() override { return shape_.frames; }
  uint32_t frameCount() const override { return shape_.frameCount; }
  uint64_t firstFrame() const override { return shape_.firstFrame; }
  const IOUSBEndpointDescriptor& endpoint() const override { return shape_.endpoint; }
  uint16_t bytesPerInterval() const override { return shape_.bytesPerInterval; }
  void run() override;
  void discard() { delete this; }

 private:
  ~IsochronousPipeTransfer() override;
  IOMemoryDescriptor* buffer_;  // retained
  uint32_t length_;
  Shape shape_;
  IOUSBHostIsochronousCompletion completion_;
  kernel::KernelThread* context_;
  const void* owner_;
  IOReturn status_ = kIOReturnSuccess;
};

// Each key of keys that the table has must be a number equal to the entry's.
bool matchNumberKeys(const IORegistryEntry* entry, OSDictionary* table, const char* const keys[],
                     size_t count);

}  // namespace platform::usb
