/*
 * Links a kernel interest notifier to a user callback through a Mach port. The kernel side calls
 * handler, which only sends a message; deliver later unpacks that message and makes the callback.
 * The last release of the notification's name removes the notifier and gives back the service's
 * name.
 */
#include "ServiceInterestNotification.h"

#include "NotificationMessage.h"

namespace platform::iokit {

OSDefineMetaClassAndStructors(ServiceInterestNotification, OSObject)

ServiceInterestNotification* ServiceInterestNotification::withCallback(
    mach_port_t port, io_service_t service, IOServiceInterestCallback callback, void* refCon) {
  ServiceInterestNotification* notification = new ServiceInterestNotification;
  // When the retain fails, service_ is still 0 and the new object holds nothing but itself, so a
  // plain release undoes everything.
  if (!notification->init() || IOObjectRetain(service) != kIOReturnSuccess) {
    notification->release();
    return nullptr;
  }
  notification->port_ = port;
  notification->service_ = service;
  notification->callback_ = callback;
  notification->refCon_ = refCon;
  return notification;
}

bool ServiceInterestNotification::start(IOService* service, const OSSymbol* type,
                                        io_object_t name) {
  // Set before registering, since handler reads it and may run as soon as the notifier exists.
  name_ = name;
  IONotifier* notifier = service->registerInterest(type, handler, this);
  std::lock_guard lock(mutex_);
  notifier_ = notifier;
  return notifier != nullptr;
}

IOReturn ServiceInterestNotification::handler(void* target, void*, UInt32 messageType, IOService*,
                                              void* messageArgument, vm_size_t) {
  auto* self = static_cast<ServiceInterestNotification*>(target);
  sendNotification(self->port_, self->name_, messageType,
                   reinterpret_cast<uintptr_t>(messageArgument));
  return kIOReturnSuccess;
}

void ServiceInterestNotification::deliver(io_object_t, const NotificationMessage& message) {
  // The callback gets the user-space name of the service, not the kernel pointer, and the argument
  // with the value it was sent with.
  callback_(refCon_, service_, message.messageType,
            reinterpret_cast<void*>(static_cast<uintptr_t>(message.messageArgument)));
}

void ServiceInterestNotification::lastNameReleased() {
  IONotifier* notifier = nullptr;
  {
    std::lock_guard lock(mutex_);
    notifier = notifier_;
    notifier_ = nullptr;
  }
  if (notifier) notifier->remove();
  IOObjectRelease(service_);
}

}  // namespace platform::iokit
