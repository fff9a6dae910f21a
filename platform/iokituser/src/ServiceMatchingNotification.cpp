/*
 * Turns kernel matching calls into an iterator plus at most one wake-up message per drain. handler
 * queues each service, getNextObject hands them out in order, and the call that finds the queue
 * empty arms the notification. A caller must therefore read to the null answer, or later services
 * queue up silently. The mutex guards the queue, the current service and both flags.
 */
#include "ServiceMatchingNotification.h"

#include "NotificationMessage.h"

namespace platform::iokit {

OSDefineMetaClassAndStructors(ServiceMatchingNotification, OSIterator)

ServiceMatchingNotification* ServiceMatchingNotification::withCallback(
    mach_port_t port, IOServiceMatchingCallback callback, void* refCon) {
  ServiceMatchingNotification* notification = new ServiceMatchingNotification;
  if (!notification->init()) {
    notification->release();
    return nullptr;
  }
  notification->port_ = port;
  notification->callback_ = callback;
  notification->refCon_ = refCon;
  return notification;
}

bool ServiceMatchingNotification::start(const OSSymbol* type, OSDictionary* matching,
                                        io_object_t name) {
  name_ = name;
  // The notifier's handler runs before this returns for the services that
  // are there already; they wait unarmed until the iterator is drained.
  IONotifier* notifier = IOService::addMatchingNotification(type, matching, handler, this);
  std::lock_guard lock(mutex_);
  notifier_ = notifier;
  return notifier != nullptr;
}

bool ServiceMatchingNotification::handler(void* target, void*, IOService* service, IONotifier*) {
  static_cast<ServiceMatchingNotification*>(target)->queue(service);
  return true;
}

void ServiceMatchingNotification::queue(IOService* service) {
  bool send = false;
  {
    // Reading and clearing armed_ in one step gives one message per drain: of two services
    // arriving after it, the first sends and the second only joins the queue.
    std::lock_guard lock(mutex_);
    if (ended_) return;
    service->retain();
    services_.push_back(service);
    send = armed_;
    armed_ = false;
  }
  if (send) sendNotification(port_, name_, 0, 0);
}

OSObject* ServiceMatchingNotification::getNextObject() {
  std::lock_guard lock(mutex_);
  // The returned service is borrowed: the iterator's reference on it lasts until the next call, so
  // a caller that keeps it must retain it.
  if (current_) current_->release();
  current_ = nullptr;
  if (services_.empty()) {
    armed_ = !ended_;
    return nullptr;
  }
  current_ = services_.front();
  services_.pop_front();
  return current_;
}

void ServiceMatchingNotification::deliver(io_object_t name, const NotificationMessage&) {
  callback_(refCon_, name);
}

void ServiceMatchingNotification::lastNameReleased() {
  IONotifier* notifier = nullptr;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    armed_ = false;
    notifier = notifier_;
    notifier_ = nullptr;
  }
  // Outside the lock: removal waits for a handler call in progress.
  if (notifier) notifier->remove();
}

void ServiceMatchingNotification::free() {
  // Services that were queued but never read still hold the reference taken in queue.
  for (IOService* service : services_) service->release();
  if (current_) current_->release();
  OSIterator::free();
}

}  // namespace platform::iokit
