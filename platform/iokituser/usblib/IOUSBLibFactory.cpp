// The bundle's factory: a USB device plug-in for the device user-client type.

#include <IOKit/usb/IOUSBLib.h>

#include "USBDevicePlugIn.h"

extern "C" __attribute__((visibility("default"))) void* IOUSBLibFactory(CFAllocatorRef,
                                                                        CFUUIDRef typeID) {
  if (!typeID || !CFEqual(typeID, kIOUSBDeviceUserClientTypeID)) return nullptr;
  return USBDevicePlugIn::create();
}
