#pragma once
// The user-space plug-in a USB device names for its user-client type
// ("IOCFPlugInTypes": type UUID -> bundle path below the kernel extensions
// folder), found by IOCreatePlugInInterfaceForService.

#include <libkern/c++/OSDictionary.h>

namespace platform::usb {

// A new dictionary; the caller releases it.
OSDictionary* devicePlugInTypes();

}  // namespace platform::usb
