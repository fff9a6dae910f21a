#include <IOKit/IOService.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <PlatformKernel/UsbDeviceBackend.h>
#include <libkern/c++/OSNumber.h>

#include <algorithm>

#include "HostControllerState.h"

namespace platform::usb {

kernel::KernelThread& completionContext() {
  static kernel::KernelThread thread;
  return thread;
}

PipeTransfer::PipeTransfer(IOMemoryDescriptor* buffer, uint32_t length,
                           const IOUSBHostCompletion& completion)
    : buffer_(buffer), length_(length), completion_(completion) {
  buffer_->retain();
}

PipeTransfer::~PipeTransfer() {
  buffer_->release();
}

uint8_t* PipeTransfer::data() {
  return static_cast<uint8_t*>(buffer_->getBytesNoCopy());
}

void PipeTransfer::complete(IOReturn status, uint32_t transferred) {
  status_ = status;
  transferred_ = std::min(transferred, length_);
  completionContext().post(this);
}

void PipeTransfer::run() {
  if (completion_.action) {
    completion_.action(completion_.owner, completion_.parameter, status_, transferred_);
  }
  delete this;
}

bool matchNumberKeys(const IORegistryEntry* entry, OSDictionary* table, const char* const keys[],
                     size_t count) {
  for (size_t i = 0; i < count; ++i) {
    OSObject* wanted = table->getObject(keys[i]);
    if (!wanted) continue;
    OSNumber* number = OSDynamicCast(OSNumber, wanted);
    OSNumber* have = OSDynamicCast(OSNumber, entry->getProperty(keys[i]));
    if (!number || !have || number->unsigned64BitValue() != have->unsigned64BitValue()) {
      return false;
    }
  }
  return true;
}

namespace {

IOService* controllerService() {
  static IOService* controller = [] {
    IOService* service = new IOService;
    service->init();
    service->setName("IOUSBHostController");
    service->attachToParent(IORegistryEntry::getRegistryRoot(), gIOServicePlane);
    service->attachToParent(IORegistryEntry::getRegistryRoot(), gIOUSBPlane);
    service->release();  // held by the root
    return service;
  }();
  return controller;
}

// The entry and everything below it leave the USB plane: a device and its
// interfaces link each other there and would otherwise hold each other.
void detachFromUsbPlane(IORegistryEntry* entry) {
  OSArray* children = entry->copyChildEntries(gIOUSBPlane);
  for (unsigned int i = 0; i < children->getCount(); ++i) {
    detachFromUsbPlane(static_cast<IORegistryEntry*>(children->getObject(i)));
  }
  children->release();
  OSArray* parents = entry->copyParentEntries(gIOUSBPlane);
  for (unsigned int i = 0; i < parents->getCount(); ++i) {
    entry->detachFromParent(static_cast<IORegistryEntry*>(parents->getObject(i)), gIOUSBPlane);
  }
  parents->release();
}

}  // namespace

IOUSBHostDevice* HostController::plug(std::shared_ptr<DeviceBackend> backend,
                                      IOUSBHostDevice* hub) {
  IOUSBHostDevice* device = new IOUSBHostDevice;
  if (!device->initWithBackend(std::move(backend))) {
    device->release();
    return nullptr;
  }
  IOService* parent = hub ? static_cast<IOService*>(hub) : controllerService();
  device->attach(parent);
  device->attachToParent(parent, gIOUSBPlane);
  device->release();  // the registry holds it
  if (const uint8_t configuration = device->backend()->initialConfiguration()) {
    device->setConfiguration(configuration, true);
  }
  device->registerService();
  return device;
}

void HostController::unplug(IOUSBHostDevice* device) {
  if (!device) return;
  device->retain();
  device->disconnect();
  drainCompletions();
  device->terminate();
  detachFromUsbPlane(device);
  device->release();
}

void HostController::drainCompletions() {
  completionContext().drainUnlessOnThread();
}

}  // namespace platform::usb
