/*
 * Publishes one interface of a device's configuration as a service and hands out pipes for its
 * endpoints. The interface keeps an offset into the device's configuration descriptor, and
 * selecting an alternate setting moves that offset. Pipes are created on first request and kept by
 * endpoint address in pipes_, which holds one reference to each. Changing the setting, stopping
 * and freeing all invalidate these pipes through dropPipes. mutex_ guards both the offset and the
 * map.
 */
#include <IOKit/usb/IOUSBHostDevice.h>
#include <IOKit/usb/IOUSBHostInterface.h>
#include <PlatformKernel/FaultInjection.h>

#include <vector>

#include "HostControllerState.h"

OSDefineMetaClassAndStructors(IOUSBHostInterface, IOService)

IOUSBHostInterface* IOUSBHostInterface::withInterface(IOUSBHostDevice* device,
                                                      UInt8 configurationIndex,
                                                      const IOUSBInterfaceDescriptor* descriptor) {
  // The descriptor passed in must point into this same configuration, because its distance from
  // the start is stored below.
  const IOUSBConfigurationDescriptor* configuration =
      device ? device->getConfigurationDescriptor(configurationIndex) : nullptr;
  if (!configuration || !descriptor) return nullptr;
  IOUSBHostInterface* interface = new IOUSBHostInterface;
  if (!interface->init()) {
    interface->release();
    return nullptr;
  }
  // Held until free(), since the descriptors this interface returns lie in the device's memory.
  device->retain();
  interface->device_ = device;
  interface->configurationIndex_ = configurationIndex;
  // An interface descriptor right after a 9-byte configuration header gets offset 9.
  interface->descriptorOffset_ = static_cast<size_t>(reinterpret_cast<const UInt8*>(descriptor) -
                                                     reinterpret_cast<const UInt8*>(configuration));
  interface->setName("IOUSBHostInterface");
  const IOUSBDeviceDescriptor* deviceDescriptor = device->getDeviceDescriptor();
  interface->setProperty("idVendor", deviceDescriptor->idVendor, 16);
  interface->setProperty("idProduct", deviceDescriptor->idProduct, 16);
  interface->setProperty("bcdDevice", deviceDescriptor->bcdDevice, 16);
  interface->setProperty("bConfigurationValue", configuration->bConfigurationValue, 8);
  interface->setProperty("bInterfaceNumber", descriptor->bInterfaceNumber, 8);
  interface->setProperty("bAlternateSetting", descriptor->bAlternateSetting, 8);
  interface->setProperty("bInterfaceClass", descriptor->bInterfaceClass, 8);
  interface->setProperty("bInterfaceSubClass", descriptor->bInterfaceSubClass, 8);
  interface->setProperty("bInterfaceProtocol", descriptor->bInterfaceProtocol, 8);
  return interface;
}

const IOUSBConfigurationDescriptor* IOUSBHostInterface::getConfigurationDescriptor() const {
  return device_->getConfigurationDescriptor(configurationIndex_);
}

const IOUSBInterfaceDescriptor* IOUSBHostInterface::getInterfaceDescriptor() const {
  // The lock is not recursive, so this must not be called with mutex_ held.
  std::lock_guard<std::mutex> lock(mutex_);
  return reinterpret_cast<const IOUSBInterfaceDescriptor*>(
      reinterpret_cast<const UInt8*>(getConfigurationDescriptor()) + descriptorOffset_);
}

IOReturn IOUSBHostInterface::selectAlternateSetting(UInt8 bAlternateSetting) {
  // The interface must be open before its setting can change.
  if (!isOpen()) return kIOReturnExclusiveAccess;
  const IOUSBConfigurationDescriptor* configuration = getConfigurationDescriptor();
  const UInt8 number = getInterfaceDescriptor()->bInterfaceNumber;
  const IOUSBInterfaceDescriptor* target = nullptr;
  // The search covers the whole configuration, and both the interface number and the setting must
  // match. The target is kept apart from the candidate because the loop steps once more before it
  // sees that a match was found.
  for (const IOUSBInterfaceDescriptor* candidate =
           StandardUSB::getNextInterfaceDescriptor(configuration, nullptr);
       candidate && !target;
       candidate = StandardUSB::getNextInterfaceDescriptor(
           configuration, reinterpret_cast<const IOUSBDescriptorHeader*>(candidate))) {
    if (candidate->bInterfaceNumber == number &&
        candidate->bAlternateSetting == bAlternateSetting) {
      target = candidate;
    }
  }
  if (!target) return kIOReturnBadArgument;
  StandardUSB::DeviceRequest request{0x01, kIOUSBDeviceRequestSetInterface, bAlternateSetting,
                                     number, 0};
  uint32_t transferred = 0;
  // The device switches first. If it refuses, the pipes, the offset and the property still
  // describe the old setting.
  IOReturn result = device_->deviceRequest(this, request, static_cast<void*>(nullptr), transferred);
  if (result != kIOReturnSuccess) return result;
  // Existing pipes hold endpoint descriptors of the old setting, so they are invalidated; clients
  // must copy new ones afterwards.
  dropPipes();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    descriptorOffset_ = static_cast<size_t>(reinterpret_cast<const UInt8*>(target) -
                                            reinterpret_cast<const UInt8*>(configuration));
  }
  // Keeps the registry in step with the setting now selected.
  setProperty("bAlternateSetting", bAlternateSetting, 8);
  return kIOReturnSuccess;
}

bool IOUSBHostInterface::handleOpen(IOService* forClient, IOOptionBits options, void* arg) {
  // An injected fault refuses the open before the base class sees the client.
  if (platform::kernel::faults::shouldFail(platform::kernel::faults::Kind::InterfaceOpen)) {
    return false;
  }
  return IOService::handleOpen(forClient, options, arg);
}

IOUSBHostPipe* IOUSBHostInterface::copyPipe(UInt8 address) {
  if (platform::kernel::faults::shouldFail(platform::kernel::faults::Kind::CopyPipe)) {
    return nullptr;
  }
  // Both descriptors are fetched before the lock is taken, because getInterfaceDescriptor locks
  // mutex_ itself and would deadlock below.
  const IOUSBInterfaceDescriptor* interface = getInterfaceDescriptor();
  const IOUSBConfigurationDescriptor* configuration = getConfigurationDescriptor();
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pipes_.find(address);
  if (it != pipes_.end()) {
    // The caller gets a reference of its own and must release it; the map keeps the first one.
    it->second->retain();
    return it->second;
  }
  for (const IOUSBEndpointDescriptor* endpoint =
           StandardUSB::getNextEndpointDescriptor(configuration, interface, nullptr);
       endpoint;
       endpoint = StandardUSB::getNextEndpointDescriptor(
           configuration, interface, reinterpret_cast<const IOUSBDescriptorHeader*>(endpoint))) {
    // The walk stays within the selected alternate setting, so an address that exists just in
    // another setting gives null.
    if (endpoint->bEndpointAddress != address) continue;
    uint16_t bytesPerInterval = 0;
    // A SuperSpeed companion descriptor directly follows its endpoint. Without one, or with one
    // that is too short, bytesPerInterval stays 0.
    const auto* next = StandardUSB::getNextDescriptor(
        configuration, reinterpret_cast<const IOUSBDescriptorHeader*>(endpoint));
    if (next && next->bDescriptorType == kIOUSBDescriptorTypeSuperSpeedUSBEndpointCompanion &&
        next->bLength >= sizeof(IOUSBSuperSpeedEndpointCompanionDescriptor)) {
      bytesPerInterval = reinterpret_cast<const IOUSBSuperSpeedEndpointCompanionDescriptor*>(next)
                             ->wBytesPerInterval;
    }
    IOUSBHostPipe* pipe = IOUSBHostPipe::withEndpoint(device_, endpoint, bytesPerInterval);
    if (!pipe) return nullptr;
    // The reference from withEndpoint goes to the map, and the retain below makes the caller's.
    pipes_[address] = pipe;
    pipe->retain();
    return pipe;
  }
  return nullptr;
}

IOBufferMemoryDescriptor* IOUSBHostInterface::createIOBuffer(IOOptionBits options,
                                                             mach_vm_size_t capacity) {
  return IOBufferMemoryDescriptor::withOptions(options, capacity);
}

// bAlternateSetting is published as a property but not compared here, so a table that names it
// matches whatever setting is selected.
bool IOUSBHostInterface::matchPropertyTable(OSDictionary* table, SInt32*) {
  static const char* const kKeys[] = {
      "idVendor",         "idProduct",       "bcdDevice",          "bConfigurationValue",
      "bInterfaceNumber", "bInterfaceClass", "bInterfaceSubClass", "bInterfaceProtocol"};
  return platform::usb::matchNumberKeys(this, table, kKeys, std::size(kKeys));
}

void IOUSBHostInterface::dropPipes() {
  std::map<UInt8, IOUSBHostPipe*> pipes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The map is emptied under the lock, but the pipes are invalidated outside it: invalidate
    // waits for completions, and one that called copyPipe would otherwise block on mutex_.
    pipes.swap(pipes_);
  }
  for (auto& [address, pipe] : pipes) {
    // A client may still hold the pipe after the release below; its io() then returns
    // kIOReturnNoDevice.
    pipe->invalidate();
    pipe->release();
  }
}

void IOUSBHostInterface::stop(IOService* provider) {
  dropPipes();
  IOService::stop(provider);
}

void IOUSBHostInterface::free() {
  // Covers an interface that was freed without being stopped. After stop() the map is already
  // empty and this does nothing.
  dropPipes();
  // There is no device when withInterface releases an interface whose init failed.
  if (device_) device_->release();
  IOService::free();
}
