// Adding matching and interest notifications on a notification port.

#include <IOKit/IOKitLib.h>
#include <PlatformKernel/PropertyConversion.h>
#include <libkern/c++/OSString.h>

#include "ObjectNames.h"
#include "ServiceInterestNotification.h"
#include "ServiceMatchingNotification.h"

using platform::iokit::ObjectNames;

namespace {

// Names the new notification in the task (taking over the caller's
// reference) and starts it with the type; the name stays only when it
// started.
template <class Notification, class Start>
kern_return_t nameAndStart(Notification* made, const io_name_t typeName, Start start,
                           io_object_t* notification) {
  if (!made) return kIOReturnNoMemory;
  // The name takes its own reference, so made stays valid after the release below for as long as
  // the name does.
  io_object_t name = ObjectNames::instance().nameFor(made);
  made->release();
  OSString* type = OSString::withCString(typeName);
  bool started = start(made, type, name);
  // Start needs the name already made, because the messages arriving on the port find their
  // notification by it.
  type->release();
  if (!started) {
    // Giving the name back lets go of the notification that did not start, and the caller's output
    // stays unwritten.
    IOObjectRelease(name);
    return kIOReturnBadArgument;
  }
  *notification = name;
  return kIOReturnSuccess;
}

}  // namespace

// Takes over the caller's reference to matching: past the null check it is released on every path,
// errors included, so the caller must not release it again. The notification works on the kernel
// object converted from it.
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notifyPort,
                                               const io_name_t notificationType,
                                               CFDictionaryRef matching,
                                               IOServiceMatchingCallback callback, void* refCon,
                                               io_iterator_t* notification) {
  if (!matching) return kIOReturnBadArgument;
  OSDictionary* table = OSDynamicCast(OSDictionary, platform::kernel::createKernelObject(matching));
  CFRelease(matching);
  mach_port_t port = IONotificationPortGetMachPort(notifyPort);
  // A null notifyPort shows up here as MACH_PORT_NULL, and a matching dictionary that does not
  // convert shows up as a null table.
  if (!table || !notificationType || !callback || !notification || port == MACH_PORT_NULL) {
    if (table) table->release();
    return kIOReturnBadArgument;
  }
  auto* made = platform::iokit::ServiceMatchingNotification::withCallback(port, callback, refCon);
  kern_return_t result = nameAndStart(
      made, notificationType,
      [table](auto* started, OSString* type, io_object_t name) {
        return started->start(type, table, name);
      },
      notification);
  table->release();
  return result;
}

// Looks the service up first, so that the notification starts on the kernel object while it also
// carries the caller's name for it. The provider is held until start has returned.
kern_return_t IOServiceAddInterestNotification(IONotificationPortRef notifyPort,
                                               io_service_t service, const io_name_t interestType,
                                               IOServiceInterestCallback callback, void* refCon,
                                               io_object_t* notification) {
  mach_port_t port = IONotificationPortGetMachPort(notifyPort);
  IOService* provider = platform::iokit::copyObjectAs<IOService>(service);
  if (!provider || !interestType || !callback || !notification || port == MACH_PORT_NULL) {
    if (provider) provider->release();
    return kIOReturnBadArgument;
  }
  auto* made =
      platform::iokit::ServiceInterestNotification::withCallback(port, service, callback, refCon);
  kern_return_t result = nameAndStart(
      made, interestType,
      [provider](auto* started, OSString* type, io_object_t name) {
        return started->start(provider, type, name);
      },
      notification);
  provider->release();
  return result;
}
