#pragma once
// The kernel object behind a user-space IOKit object, for the platform's
// own user-space plug-ins (IOUSBLib), which reach their kernel services
// directly instead of through a user client.

#include <IOKit/IOKitLib.h>
#include <libkern/c++/OSObject.h>

namespace platform::iokit {

// Retained for the caller; null for a name that is no object.
IOKIT_EXPORT OSObject* copyKernelObject(io_object_t object);

}  // namespace platform::iokit
