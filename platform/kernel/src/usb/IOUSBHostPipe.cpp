/*
 * Queues bulk, interrupt and isochronous transfers for one endpoint, and aborts them. An io() call
 * checks its arguments, wraps the request in a transfer object and hands it to the device; the
 * completion later runs on the pipe's own context. A queued transfer ends itself, so the pipe
 * discards just those the device refused.
 */
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostPipe.h>
#include <PlatformKernel/FaultInjection.h>

#include "HostControllerState.h"

OSDefineMetaClassAndStructors(IOUSBHostPipe, OSObject)

IOUSBHostPipe* IOUSBHostPipe::withEndpoint(IOUSBHostDevice* device,
                                           const IOUSBEndpointDescriptor* descriptor,
                                           uint16_t bytesPerInterval) {
  if (!device || !descriptor) return nullptr;
  IOUSBHostPipe* pipe = new IOUSBHostPipe;
  device->retain();
  pipe->device_ = device;
  // The descriptor is copied, so the pipe does not depend on the configuration's memory.
  pipe->descriptor_ = *descriptor;
  pipe->bytesPerInterval_ = bytesPerInterval;
  pipe->context_ = platform::usb::acquireCompletionContext();
  return pipe;
}

IOReturn IOUSBHostPipe::io(IOMemoryDescriptor* dataBuffer, uint32_t dataBufferLength,
                           IOUSBHostCompletion* completion, uint32_t) {
  if (!dataBuffer || !completion || dataBufferLength > dataBuffer->getLength()) {
    return kIOReturnBadArgument;
  }
  if (!valid_) return kIOReturnNoDevice;
  if (platform::kernel::faults::shouldFail(platform::kernel::faults::Kind::PipeIO)) {
    return kIOReturnNoResources;
  }
  auto* transfer =
      new platform::usb::PipeTransfer(dataBuffer, dataBufferLength, *completion, context_, this);
  const IOReturn result = device_->queueTransfer(descriptor_.bEndpointAddress, transfer);
  // A refused transfer is deleted without running its completion, so the caller learns of the
  // failure from the result alone. After a success the transfer may already be gone and must not
  // be touched.
  if (result != kIOReturnSuccess) transfer->discard();
  return result;
}

IOReturn IOUSBHostPipe::io(IOMemoryDescriptor* dataBuffer, IOUSBHostIsochronousFrame* frameList,
                           uint32_t frameListCount, uint64_t firstFrameNumber,
                           IOUSBHostIsochronousCompletion* completion) {
  if (!dataBuffer || !frameList || frameListCount == 0 || !completion) {
    return kIOReturnBadArgument;
  }
  if (StandardUSB::getEndpointType(&descriptor_) != kIOUSBEndpointTypeIsochronous) {
    return kIOReturnUnsupported;
  }
  // Summed in 64 bits so that many large frames cannot wrap around. Eight frames of 192 bytes need
  // a buffer of at least 1536.
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < frameListCount; ++i) bytes += frameList[i].requestCount;
  if (bytes > dataBuffer->getLength()) return kIOReturnBadArgument;
  if (!valid_) return kIOReturnNoDevice;
  if (platform::kernel::faults::shouldFail(platform::kernel::faults::Kind::PipeIO)) {
    return kIOReturnNoResources;
  }
  // The shape holds the pointer to the caller's frame list, not a copy, so the list must stay in
  // place until the completion.
  const platform::usb::IsochronousPipeTransfer::Shape shape{
      frameList, frameListCount, firstFrameNumber, descriptor_, bytesPerInterval_};
  auto* transfer =
      new platform::usb::IsochronousPipeTransfer(dataBuffer, shape, *completion, context_, this);
  const IOReturn result = device_->queueIsochronous(descriptor_.bEndpointAddress, transfer);
  if (result != kIOReturnSuccess) transfer->discard();
  return result;
}

IOReturn IOUSBHostPipe::abort(IOOptionBits, IOReturn withError, IOService*) {
  if (auto backend = device_->backend()) {
    // Passing this pipe as the owner limits the sweep to its own transfers on the endpoint.
    for (platform::usb::Transfer* transfer :
         backend->takeTransfers(descriptor_.bEndpointAddress, this)) {
      platform::usb::failTransfer(transfer, withError);
    }
  }
  // On return the completions handed to the context have run, except when abort is called from
  // that very thread, which would wait for itself.
  context_->drainUnlessOnThread();
  return kIOReturnSuccess;
}

void IOUSBHostPipe::invalidate() {
  // Cleared first, so that io() refuses new requests before the queued ones are aborted.
  valid_ = false;
  abort();
}

IOReturn IOUSBHostPipe::clearStall(bool withRequest) {
  if (!withRequest) return kIOReturnSuccess;
  // A standard request to the endpoint itself, whose address goes in the index field.
  StandardUSB::DeviceRequest request{0x02, kIOUSBDeviceRequestClearFeature,
                                     kIOUSBEndpointFeatureSelectorStall,
                                     descriptor_.bEndpointAddress, 0};
  uint32_t transferred = 0;
  return device_->deviceRequest(nullptr, request, static_cast<void*>(nullptr), transferred);
}

void IOUSBHostPipe::free() {
  platform::usb::releaseCompletionContext(context_);
  if (device_) device_->release();
  OSObject::free();
}
