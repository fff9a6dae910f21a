// Notification ports: a CFMachPort whose messages name the notification
// they are for; anything else arriving on the port is dropped. With a
// dispatch queue the port's source runs on a run loop of its own thread,
// which hands each notification to the queue and waits until it ran there.

#include <IOKit/IOKitLib.h>
#include <PlatformClock/PlatformClock.h>
#include <dispatch/dispatch.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "NotificationMessage.h"
#include "ObjectNames.h"
#include "ServiceInterestNotification.h"
#include "ServiceMatchingNotification.h"

using platform::iokit::NotificationMessage;
using platform::iokit::ObjectNames;
using platform::iokit::UserNotification;

struct IONotificationPort {
  CFMachPortRef port = nullptr;
  CFRunLoopSourceRef source = nullptr;
  dispatch_queue_t queue = nullptr;  // retained; set once
  std::thread receiver;              // runs the source while there is a queue
  std::mutex lock;                   // guards loop
  std::condition_variable started;
  CFRunLoopRef loop = nullptr;  // the receiver's, once it runs
};

namespace {

UserNotification* userNotification(OSObject* object) {
  if (auto* matching = OSDynamicCast(platform::iokit::ServiceMatchingNotification, object)) {
    return matching;
  }
  return OSDynamicCast(platform::iokit::ServiceInterestNotification, object);
}

struct Delivery {
  mach_port_t port;
  NotificationMessage message;
};

void deliver(void* raw) {
  const Delivery& delivery = *static_cast<const Delivery*>(raw);
  OSObject* object = ObjectNames::instance().copyObject(delivery.message.notification);
  UserNotification* notification = userNotification(object);
  // Only a notification added on this port is called from it.
  if (notification && notification->port() == delivery.port) {
    notification->deliver(delivery.message.notification, delivery.message);
  }
  if (object) object->release();
}

void dispatch(CFMachPortRef port, void* msg, CFIndex size, void* info) {
  if (size != static_cast<CFIndex>(sizeof(NotificationMessage))) return;
  Delivery delivery{CFMachPortGetPort(port), {}};
  std::memcpy(&delivery.message, msg, sizeof delivery.message);
  auto* notify = static_cast<IONotificationPort*>(info);
  if (notify->queue) {
    dispatch_sync_f(notify->queue, &delivery, deliver);
  } else {
    deliver(&delivery);
  }
}

void receive(IONotificationPortRef notify) {
  CFRunLoopRef loop = CFRunLoopGetCurrent();
  CFRunLoopAddSource(loop, notify->source, kCFRunLoopDefaultMode);
  {
    std::lock_guard guard(notify->lock);
    notify->loop = loop;
    platform::clock::notifyAll(notify->started);
  }
  CFRunLoopRun();
  CFRunLoopRemoveSource(loop, notify->source, kCFRunLoopDefaultMode);
}

}  // namespace

IONotificationPortRef IONotificationPortCreate(mach_port_t) {
  auto* notify = new IONotificationPort;
  CFMachPortContext context{0, notify, nullptr, nullptr, nullptr};
  notify->port = CFMachPortCreate(kCFAllocatorDefault, dispatch, &context, nullptr);
  if (notify->port) {
    notify->source = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, notify->port, 0);
  }
  if (!notify->source) {
    if (notify->port) {
      CFMachPortInvalidate(notify->port);
      CFRelease(notify->port);
    }
    delete notify;
    return nullptr;
  }
  return notify;
}

void IONotificationPortSetDispatchQueue(IONotificationPortRef notify, dispatch_queue_t queue) {
  if (!notify || !queue || notify->queue) return;
  dispatch_retain(queue);
  notify->queue = queue;
  notify->receiver = std::thread(receive, notify);
  std::unique_lock guard(notify->lock);
  platform::clock::wait(guard, notify->started, [&] { return notify->loop != nullptr; });
}

void IONotificationPortDestroy(IONotificationPortRef notify) {
  if (!notify) return;
  if (notify->receiver.joinable()) {
    CFRunLoopStop(notify->loop);
    notify->receiver.join();
    dispatch_release(notify->queue);
  }
  CFMachPortInvalidate(notify->port);
  CFRelease(notify->source);
  CFRelease(notify->port);
  delete notify;
}

CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify) {
  return notify ? notify->source : nullptr;
}

mach_port_t IONotificationPortGetMachPort(IONotificationPortRef notify) {
  return notify ? CFMachPortGetPort(notify->port) : MACH_PORT_NULL;
}
