#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostPipe.h>
#include <PlatformKernel/FaultInjection.h>

#include "HostControllerState.h"

OSDefineMetaClassAndStructors(IOUSBHostPipe, OSObject)

IOUSBHostPipe* IOUSBHostPipe::withEndpoint(IOUSBHostDevice* device,
                                           const IOUSBEndpointDescriptor* descriptor) {
  if (!device || !descriptor) return nullptr;
  IOUSBHostPipe* pipe = new IOUSBHostPipe;
  device->retain();
  pipe->device_ = device;
  pipe->descriptor_ = *descriptor;
  return pipe;
}

IOReturn IOUSBHostPipe::io(IOMemoryDescriptor* dataBuffer, uint32_t dataBufferLength,
                           IOUSBHostCompletion* completion, uint32_t) {
  if (!dataBuffer || !completion || dataBufferLength > dataBuffer->getLength()) {
    return kIOReturnBadArgument;
  }
  if (platform::kernel::faults::shouldFail(platform::kernel::faults::Kind::PipeIO)) {
    return kIOReturnNoResources;
  }
  auto* transfer = new platform::usb::PipeTransfer(dataBuffer, dataBufferLength, *completion);
  const IOReturn result = device_->queueTransfer(descriptor_.bEndpointAddress, transfer);
  if (result != kIOReturnSuccess) transfer->discard();
  return result;
}

IOReturn IOUSBHostPipe::abort(IOOptionBits, IOReturn withError, IOService*) {
  if (auto backend = device_->backend()) {
    for (platform::usb::Transfer* transfer : backend->takeTransfers(descriptor_.bEndpointAddress)) {
      transfer->complete(withError, 0);
    }
  }
  platform::usb::completionContext().drainUnlessOnThread();
  return kIOReturnSuccess;
}

IOReturn IOUSBHostPipe::clearStall(bool withRequest) {
  if (!withRequest) return kIOReturnSuccess;
  StandardUSB::DeviceRequest request{0x02, kIOUSBDeviceRequestClearFeature,
                                     kIOUSBEndpointFeatureSelectorStall,
                                     descriptor_.bEndpointAddress, 0};
  uint32_t transferred = 0;
  return device_->deviceRequest(nullptr, request, static_cast<void*>(nullptr), transferred);
}

void IOUSBHostPipe::free() {
  if (device_) device_->release();
  OSObject::free();
}
