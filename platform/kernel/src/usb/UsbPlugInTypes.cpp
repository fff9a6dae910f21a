/*
 * Builds the one-entry plug-in table that a device publishes; the dictionary retains the string,
 * so the local reference is released.
 */
#include "UsbPlugInTypes.h"

#include <libkern/c++/OSString.h>

namespace platform::usb {

OSDictionary* devicePlugInTypes() {
  OSDictionary* types = OSDictionary::withCapacity(1);
  OSString* bundle = OSString::withCString("IOUSBFamily.kext/Contents/PlugIns/IOUSBLib.bundle");
  types->setObject("9DC7B780-9EC0-11D4-A54F-000A27052861", bundle);
  bundle->release();
  return types;
}

}  // namespace platform::usb
