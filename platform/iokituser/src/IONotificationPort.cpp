// Notification ports: a CFMachPort whose messages name the notification
// they are for; anything else arriving on the port is dropped.

#include <IOKit/IOKitLib.h>

#include <cstring>

#include "NotificationMessage.h"
#include "ObjectNames.h"
#include "ServiceInterestNotification.h"
#include "ServiceMatchingNotification.h"

using platform::iokit::NotificationMessage;
using platform::iokit::ObjectNames;
using platform::iokit::UserNotification;

struct IONotificationPort {
  CFMachPortRef port;
  CFRunLoopSourceRef source;
};

namespace {

UserNotification* userNotification(OSObject* object) {
  if (auto* matching = OSDynamicCast(platform::iokit::ServiceMatchingNotification, object)) {
    return matching;
  }
  return OSDynamicCast(platform::iokit::ServiceInterestNotification, object);
}

void dispatch(CFMachPortRef port, void* msg, CFIndex size, void*) {
  if (size != static_cast<CFIndex>(sizeof(NotificationMessage))) return;
  NotificationMessage message;
  std::memcpy(&message, msg, sizeof message);
  OSObject* object = ObjectNames::instance().copyObject(message.notification);
  UserNotification* notification = userNotification(object);
  // Only a notification added on this port is called from it.
  if (notification && notification->port() == CFMachPortGetPort(port)) {
    notification->deliver(message.notification, message);
  }
  if (object) object->release();
}

}  // namespace

IONotificationPortRef IONotificationPortCreate(mach_port_t) {
  CFMachPortRef port = CFMachPortCreate(kCFAllocatorDefault, dispatch, nullptr, nullptr);
  if (!port) return nullptr;
  CFRunLoopSourceRef source = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, port, 0);
  if (!source) {
    CFMachPortInvalidate(port);
    CFRelease(port);
    return nullptr;
  }
  return new IONotificationPort{port, source};
}

void IONotificationPortDestroy(IONotificationPortRef notify) {
  if (!notify) return;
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
