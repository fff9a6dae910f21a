// Adding matching and interest notifications on a notification port.

#include <IOKit/IOKitLib.h>
#include <PlatformKernel/PropertyConversion.h>
#include <libkern/c++/OSString.h>

#include "ObjectNames.h"
#include "ServiceInterestNotification.h"
#include "ServiceMatchingNotification.h"

using platform::iokit::ObjectNames;

kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notifyPort,
                                               const io_name_t notificationType,
                                               CFDictionaryRef matching,
                                               IOServiceMatchingCallback callback, void* refCon,
                                               io_iterator_t* notification) {
  if (!matching) return kIOReturnBadArgument;
  OSDictionary* table = OSDynamicCast(OSDictionary, platform::kernel::createKernelObject(matching));
  CFRelease(matching);
  mach_port_t port = IONotificationPortGetMachPort(notifyPort);
  if (!table || !notificationType || !callback || !notification || port == MACH_PORT_NULL) {
    if (table) table->release();
    return kIOReturnBadArgument;
  }
  auto* made = platform::iokit::ServiceMatchingNotification::withCallback(port, callback, refCon);
  if (!made) {
    table->release();
    return kIOReturnNoMemory;
  }
  io_object_t name = ObjectNames::instance().nameFor(made);
  made->release();
  OSString* type = OSString::withCString(notificationType);
  bool started = made->start(type, table, name);
  type->release();
  table->release();
  if (!started) {
    IOObjectRelease(name);
    return kIOReturnBadArgument;
  }
  *notification = name;
  return kIOReturnSuccess;
}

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
  if (!made) {
    provider->release();
    return kIOReturnNoMemory;
  }
  io_object_t name = ObjectNames::instance().nameFor(made);
  made->release();
  OSString* type = OSString::withCString(interestType);
  bool started = made->start(provider, type, name);
  type->release();
  provider->release();
  if (!started) {
    IOObjectRelease(name);
    return kIOReturnBadArgument;
  }
  *notification = name;
  return kIOReturnSuccess;
}
