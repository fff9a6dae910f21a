/*
 * Carries calls from a user-space connection to the audio device and undoes what the connection
 * did when it ends. A selector is looked up in the method table and reaches a static handler,
 * which turns its target back into the client and, where it needs the device, refuses once the
 * client is inactive. Hardware starts are counted under lock_, and both clientClose and
 * didTerminate run endConnection, which pays them back. The device pointer is set in start and
 * stays valid until free, so late calls are turned away by the inactive state and not by a null
 * pointer.
 */
#include "VQUSBAudioDriverUserClient.h"

#include <libkern/OSAtomic.h>

#include <cstdint>

#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioStatusBlockWriter.h"

OSDefineMetaClassAndStructors(VQUSBAudioDriverUserClient, IOUserClient)

const IOExternalMethodDispatch VQUSBAudioDriverUserClient::sMethodTable[kMethodCount] = {
    {method_Open, 0, 0, 0, 0},
    {method_Close, 0, 0, 0, 0},
    {method_StartHardware, 0, 0, 0, 0},
    {method_StopHardware, 0, 0, 0, 0},
    {method_GetControlValue, 1, 0, 1, 0},
    {method_SetControlValue, 2, 0, 0, 0},
};

namespace {

// Gives null for a null target or one of another class; the handlers rely on the null checks that
// follow.
VQUSBAudioDriverUserClient* clientOf(OSObject* target) {
  return OSDynamicCast(VQUSBAudioDriverUserClient, target);
}

// A connection whose client was closed or terminated has no device to
// reach any more, though user space may still call it.
VelmorUSBAudioDevice3* attachedDevice(VQUSBAudioDriverUserClient* client) {
  return client && !client->isInactive() ? client->device() : nullptr;
}

// Shared by all connections, hence the atomic increment.
volatile SInt32 sLockOwners = 0;

// Connections living at one time never share an owner: it would take
// millions of opens in between.
UInt32 nextLockOwner() {
  // The increment returns the value before it, so the first connection gets 0 % (limit - 1) + 1 =
  // 1. The unsigned cast keeps the remainder from going negative once the counter wraps, so the
  // result stays between 1 and limit - 1 and is never 0.
  const auto count = static_cast<UInt32>(OSIncrementAtomic(&sLockOwners));
  return count % (kUSDLockOwnerLimit - 1) + 1;
}

}  // namespace

// When the lock cannot be allocated the superclass is not initialised and the result is false;
// free copes with that state because it checks the lock and releases only what is set.
bool VQUSBAudioDriverUserClient::initWithTask(task_t owningTask, void* securityID, UInt32 type,
                                              OSDictionary* properties) {
  task_ = owningTask;
  device_ = nullptr;
  lockOwner_ = nextLockOwner();
  lock_ = IOLockAlloc();
  return lock_ && IOUserClient::initWithTask(owningTask, securityID, type, properties);
}

// The provider's class is checked before the superclass starts, so a foreign provider is refused
// with nothing to undo.
bool VQUSBAudioDriverUserClient::start(IOService* provider) {
  auto* device = OSDynamicCast(VelmorUSBAudioDevice3, provider);
  if (!device || !IOUserClient::start(provider)) return false;
  // Held until this client is freed: user space can call a connection
  // after the device was terminated and let go by its provider.
  device->retain();
  device_ = device;
  return true;
}

// Also runs for a client that failed to initialise or start, so each member may still be null. The
// superclass comes last because it gives up the object itself.
void VQUSBAudioDriverUserClient::free() {
  OSSafeReleaseNULL(statusMemory_);
  OSSafeReleaseNULL(device_);
  if (lock_) IOLockFree(lock_);
  IOUserClient::free();
}

// The lock stays held across the device call, so the count and the device's starts change together
// and a concurrent stop cannot come between them. device_ is not checked here; the caller has to
// do that.
IOReturn VQUSBAudioDriverUserClient::startHardware() {
  IOLockLock(lock_);
  const IOReturn result = device_->startHardware();
  // Only a start that took place is this connection's to give back.
  if (result == kIOReturnSuccess) ++startCount_;
  IOLockUnlock(lock_);
  return result;
}

// A stop without a counted start does not reach the device, so one connection cannot take back a
// start made by another.
bool VQUSBAudioDriverUserClient::stopHardware() {
  IOLockLock(lock_);
  const bool had = startCount_ > 0;
  if (had) {
    --startCount_;
    device_->stopHardware();
  }
  IOLockUnlock(lock_);
  return had;
}

// Must be called without lock_, since the helpers take it themselves and an IOLock is not
// recursive. A second run finds the status memory gone and the count at zero, so those steps do
// nothing then.
void VQUSBAudioDriverUserClient::endConnection() {
  if (!device_) return;
  releaseStatusReader();
  // One start is given back per turn: after three starts the body runs three times and the fourth
  // call returns false.
  while (stopHardware()) {
  }
  if (device_->isOpen(this)) device_->close(this);
  device_->releaseNotificationPorts(this);
}

void VQUSBAudioDriverUserClient::releaseStatusReader() {
  IOLockLock(lock_);
  if (statusMemory_) {
    // A reader that never asked for its owner value takes the word to
    // plain user, which only such a connection gives back.
    VelmorUSBAudioStatusBlockWriter::releaseReader(
        static_cast<USDStatusBlock*>(statusMemory_->getBytesNoCopy()),
        lockOwnerAsked_ ? usdUserLock(lockOwner_) : kUSDLockUser);
    // Released only after the lock word was written, because the address used above belongs to
    // this descriptor. Setting it to null keeps a second run from freeing the word again.
    OSSafeReleaseNULL(statusMemory_);
  }
  IOLockUnlock(lock_);
}

IOReturn VQUSBAudioDriverUserClient::clientClose() {
  endConnection();
  terminate();
  return kIOReturnSuccess;
}

// Compared by address, so only the end of this client's own device triggers the cleanup. Setting
// defer to false lets the termination go on without waiting for this client.
bool VQUSBAudioDriverUserClient::didTerminate(IOService* provider, IOOptionBits options,
                                              bool* defer) {
  if (provider == device_) endConnection();
  if (defer) *defer = false;
  return IOUserClient::didTerminate(provider, options, defer);
}

// For its own selectors the incoming dispatch and target are replaced by the table entry and this
// object. The superclass compares the argument counts with that entry before it calls the handler,
// which is why the handlers read scalarInput and scalarOutput without checking counts.
IOReturn VQUSBAudioDriverUserClient::externalMethod(uint32_t selector,
                                                    IOExternalMethodArguments* arguments,
                                                    IOExternalMethodDispatch* dispatch,
                                                    OSObject* target, void* reference) {
  if (selector < kMethodCount) {
    return IOUserClient::externalMethod(
        selector, arguments, const_cast<IOExternalMethodDispatch*>(&sMethodTable[selector]), this,
        reference);
  }
  return IOUserClient::externalMethod(selector, arguments, dispatch, target, reference);
}

IOReturn VQUSBAudioDriverUserClient::method_Open(OSObject* target, void*,
                                                 IOExternalMethodArguments*) {
  VQUSBAudioDriverUserClient* client = clientOf(target);
  VelmorUSBAudioDevice3* device = attachedDevice(client);
  if (!device) return kIOReturnNotAttached;
  return device->open(client) ? kIOReturnSuccess : kIOReturnExclusiveAccess;
}

// Gives back at most one start before closing. A connection with three starts keeps two on its
// count, to be returned by later stops or by endConnection.
IOReturn VQUSBAudioDriverUserClient::method_Close(OSObject* target, void*,
                                                  IOExternalMethodArguments*) {
  VQUSBAudioDriverUserClient* client = clientOf(target);
  VelmorUSBAudioDevice3* device = attachedDevice(client);
  if (!device) return kIOReturnNotAttached;
  if (!device->isOpen(client)) return kIOReturnNotOpen;
  client->stopHardware();
  device->close(client);
  return kIOReturnSuccess;
}

IOReturn VQUSBAudioDriverUserClient::method_StartHardware(OSObject* target, void*,
                                                          IOExternalMethodArguments*) {
  VQUSBAudioDriverUserClient* client = clientOf(target);
  if (!attachedDevice(client)) return kIOReturnNotAttached;
  return client->startHardware();
}

// Succeeds even when this connection had no start to give back.
IOReturn VQUSBAudioDriverUserClient::method_StopHardware(OSObject* target, void*,
                                                         IOExternalMethodArguments*) {
  VQUSBAudioDriverUserClient* client = clientOf(target);
  if (!attachedDevice(client)) return kIOReturnNotAttached;
  client->stopHardware();
  return kIOReturnSuccess;
}

// Needs no attached device, since the value belongs to the connection. Asking has a lasting
// effect: lockOwnerValue notes it, and that decides which value is released at the end.
IOReturn VQUSBAudioDriverUserClient::method_GetControlValue(OSObject* target, void*,
                                                            IOExternalMethodArguments* arguments) {
  VQUSBAudioDriverUserClient* client = clientOf(target);
  // Only the lock word's owner is read back; the output is defined all the same.
  arguments->scalarOutput[0] = client && arguments->scalarInput[0] == kU2KControlStatusLockOwner
                                   ? client->lockOwnerValue()
                                   : 0;
  return kIOReturnSuccess;
}

UInt32 VQUSBAudioDriverUserClient::lockOwnerValue() {
  IOLockLock(lock_);
  lockOwnerAsked_ = true;
  IOLockUnlock(lock_);
  return usdUserLock(lockOwner_);
}

IOReturn VQUSBAudioDriverUserClient::method_SetControlValue(OSObject* target, void*,
                                                            IOExternalMethodArguments* arguments) {
  VelmorUSBAudioDevice3* device = attachedDevice(clientOf(target));
  if (!device) return kIOReturnNotAttached;
  // Cutting a wider scalar to 32 bits would turn a bad value into a valid one.
  if (arguments->scalarInput[0] > UINT32_MAX || arguments->scalarInput[1] > UINT32_MAX) {
    return kIOReturnBadArgument;
  }
  return device->setControlValue(static_cast<UInt32>(arguments->scalarInput[0]),
                                 static_cast<UInt32>(arguments->scalarInput[1]));
}

// Zero options leave out kIOMapReadOnly, so the mapping is not forced to be read-only.
IOReturn VQUSBAudioDriverUserClient::clientMemoryForType(UInt32 type, IOOptionBits* options,
                                                         IOMemoryDescriptor** memory) {
  VelmorUSBAudioDevice3* device = attachedDevice(this);
  if (!device) return kIOReturnNotAttached;
  if (type > kUSDBufferOutput) return kIOReturnBadArgument;
  if (options) *options = 0;
  if (!memory) return kIOReturnBadArgument;
  // An area that does not exist yet is no error here; the mapping fails.
  *memory = device->getBuffer(type);
  if (type == kUSDBufferStatus && *memory) {
    IOLockLock(lock_);
    // Only the first status block is kept, with a reference of its own beside the one the caller
    // gets; mapping again does not replace it.
    if (!statusMemory_) {
      statusMemory_ = *memory;
      statusMemory_->retain();
    }
    IOLockUnlock(lock_);
  }
  return kIOReturnSuccess;
}

// The type and reference arguments are ignored. The client goes along with the port so that
// releaseNotificationPorts can later name the same owner.
IOReturn VQUSBAudioDriverUserClient::registerNotificationPort(mach_port_t port, UInt32, UInt32) {
  VelmorUSBAudioDevice3* device = attachedDevice(this);
  if (!device) return kIOReturnNotAttached;
  return device->registerNotificationPort(port, this);
}
