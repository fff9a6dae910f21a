#pragma once
// The host controller's own parts shared by the USB objects.

#include <IOKit/IOMemoryDescriptor.h>
#include <IOKit/IORegistryEntry.h>
#include <IOKit/usb/IOUSBHostFamily.h>
#include <PlatformKernel/UsbDeviceBackend.h>

#include "KernelThread.h"

namespace platform::usb {

// The thread on which every transfer completion runs.
kernel::KernelThread& completionContext();

// A transfer queued by a pipe; it ends itself after its completion ran.
class PipeTransfer final : public Transfer, public kernel::KernelThread::Item {
 public:
  PipeTransfer(IOMemoryDescriptor* buffer, uint32_t length, const IOUSBHostCompletion& completion);
  uint8_t* data() override;
  uint32_t length() const override { return length_; }
  void complete(IOReturn status, uint32_t transferred) override;
  void run() override;
  // Ends a transfer that was never queued; its completion does not run.
  void discard() { delete this; }

 private:
  ~PipeTransfer() override;
  IOMemoryDescriptor* buffer_;  // retained
  uint32_t length_;
  IOUSBHostCompletion completion_;
  IOReturn status_ = kIOReturnSuccess;
  uint32_t transferred_ = 0;
};

// Each key of keys that the table has must be a number equal to the entry's.
bool matchNumberKeys(const IORegistryEntry* entry, OSDictionary* table, const char* const keys[],
                     size_t count);

}  // namespace platform::usb
