/*
 * Brings USB transfers to their completion and plugs devices into and out of the registry.
 * complete() stores a transfer's result and posts it to its KernelThread, where run() calls the
 * client's action and deletes the transfer. Those threads come from a shared pool behind one
 * mutex. unplug relies on this path: it ends the device's clients, disconnects the device and
 * drains the threads before it cuts the links in the USB plane.
 */
#include <IOKit/IOService.h>
#include <IOKit/usb/IOUSBHostDevice.h>
#include <PlatformKernel/UsbDeviceBackend.h>
#include <libkern/c++/OSNumber.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "HostControllerState.h"

namespace platform::usb {

namespace {

// The mutex guards both lists. The first owns each thread for good, the second only points to
// those free for reuse.
struct CompletionContexts {
  std::mutex mutex;
  std::vector<std::unique_ptr<kernel::KernelThread>> all;
  std::vector<kernel::KernelThread*> idle;
};

CompletionContexts& contexts() {
  static CompletionContexts state;
  return state;
}

}  // namespace

kernel::KernelThread* acquireCompletionContext() {
  CompletionContexts& state = contexts();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.idle.empty()) {
    kernel::KernelThread* context = state.idle.back();
    state.idle.pop_back();
    return context;
  }
  // The pool grows when nothing is idle and does not shrink. Pointers handed out stay valid when
  // the vector grows, because only the unique_ptrs move.
  state.all.push_back(std::make_unique<kernel::KernelThread>());
  return state.all.back().get();
}

void releaseCompletionContext(kernel::KernelThread* context) {
  if (!context) return;
  CompletionContexts& state = contexts();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Must follow each acquire once at most: a context listed twice would go to two users.
  state.idle.push_back(context);
}

void drainCompletionContexts() {
  // The pointers are copied under the lock and drained outside it. A completion may itself acquire
  // or release a context, and would wait for the mutex while the drain waited for the completion.
  std::vector<kernel::KernelThread*> all;
  {
    CompletionContexts& state = contexts();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const auto& context : state.all) all.push_back(context.get());
  }
  for (kernel::KernelThread* context : all) context->drainUnlessOnThread();
}

// An isochronous client reads a status for each frame, so the failure is written to all of them.
// This has to happen before complete(), after which the transfer may already be deleted on another
// thread.
void failTransfer(Transfer* transfer, IOReturn status) {
  if (auto* list = dynamic_cast<IsochronousTransfer*>(transfer)) {
    IOUSBHostIsochronousFrame* frames = list->frames();
    for (uint32_t i = 0; i < list->frameCount(); ++i) {
      frames[i].status = status;
      frames[i].completeCount = 0;
    }
  }
  transfer->complete(status, 0);
}

PipeTransfer::PipeTransfer(IOMemoryDescriptor* buffer, uint32_t length,
                           const IOUSBHostCompletion& completion, kernel::KernelThread* context,
                           const void* owner)
    : buffer_(buffer), length_(length), completion_(completion), context_(context), owner_(owner) {
  // Keeps the buffer alive until the transfer is destroyed, even if the caller releases it sooner.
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
  // Caps the reported count at the request: 600 bytes reported for a 512-byte transfer become 512.
  transferred_ = std::min(transferred, length_);
  // Must stay the last step: once posted, run() can delete this object on the other thread at any
  // moment.
  context_->post(this);
}

void PipeTransfer::run() {
  if (completion_.action) {
    completion_.action(completion_.owner, completion_.parameter, status_, transferred_);
  }
  // The transfer ends itself here, so complete() may be called only once for each transfer.
  delete this;
}

IsochronousPipeTransfer::IsochronousPipeTransfer(IOMemoryDescriptor* buffer, const Shape& shape,
                                                 const IOUSBHostIsochronousCompletion& completion,
                                                 kernel::KernelThread* context, const void* owner)
    : buffer_(buffer),
      length_(static_cast<uint32_t>(buffer->getLength())),
      shape_(shape),
      completion_(completion),
      context_(context),
      owner_(owner) {
  buffer_->retain();
}

IsochronousPipeTransfer::~IsochronousPipeTransfer() {
  buffer_->release();
}

uint8_t* IsochronousPipeTransfer::data() {
  return static_cast<uint8_t*>(buffer_->getBytesNoCopy());
}

// The byte count is ignored, since each frame carries its own. The client's action gets the number
// of frames in its place.
void IsochronousPipeTransfer::complete(IOReturn status, uint32_t) {
  status_ = status;
  context_->post(this);
}

void IsochronousPipeTransfer::run() {
  if (completion_.action) {
    completion_.action(completion_.owner, completion_.parameter, status_, shape_.frames);
  }
  delete this;
}

// Only keys present in the table restrict the match: with two keys listed and one in the table,
// just that one is compared. A wanted value that is no number, or a property the entry lacks,
// fails the match.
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
  // Built once, on the first call, and then shared as the parent of devices plugged in without a
  // hub. It joins both planes because plug() attaches devices in both.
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
  // Works on copied lists, because detaching changes the live ones. The copy also holds the
  // children while the recursive call cuts their links.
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
    // Drops the only reference, so the failed device is freed and never reaches the registry.
    device->release();
    return nullptr;
  }
  IOService* parent = hub ? static_cast<IOService*>(hub) : controllerService();
  device->attach(parent);
  device->attachToParent(parent, gIOUSBPlane);
  // Comes after both attachments, as the device would otherwise lose its only reference. The
  // pointer returned below is therefore borrowed from the registry.
  device->release();  // the registry holds it
  // A configuration of 0 means none is set at the start. Otherwise it is set before
  // registerService, so that drivers matched by the registration find the device configured.
  if (const uint8_t configuration = device->backend()->initialConfiguration()) {
    device->setConfiguration(configuration, true);
  }
  device->registerService();
  return device;
}

void HostController::unplug(IOUSBHostDevice* device) {
  if (!device) return;
  // Termination and detaching drop the registry's references, so this one keeps the device valid
  // down to the last line.
  device->retain();
  // The device and its clients end first, while the device still answers:
  // a driver lets go of its pipes in willTerminate, so the transfers failed
  // below come back to streams that stopped, not to running ones.
  device->terminate();
  device->disconnect();
  // Lets completions already posted by the disconnect run before the device is taken out of the
  // USB plane and released.
  drainCompletions();
  detachFromUsbPlane(device);
  device->release();
}

void HostController::drainCompletions() {
  drainCompletionContexts();
}

}  // namespace platform::usb
