#pragma once
// Matching dictionaries against the published services, as user-space
// IOKit asks the kernel: "IOProviderClass" (the class or a superclass),
// "IONameMatch" (a name or an array of names), "IOPropertyMatch" (a
// dictionary of properties that must be equal), and the keys the service
// compares itself (matchPropertyTable).

#include <IOKit/IOService.h>

namespace platform::kernel {

// Whether the object is of the class or derives from it. The USB host
// family's services also answer to the class names of the family they
// replaced ("IOUSBDevice", "IOUSBInterface"), on which user space matches.
bool conformsTo(const OSObject* object, const char* className);
bool serviceMatches(IOService* service, OSDictionary* matching);
// The published, active services that match, in the order they were
// published; the caller releases the array.
OSArray* copyMatchingServices(OSDictionary* matching);

}  // namespace platform::kernel
