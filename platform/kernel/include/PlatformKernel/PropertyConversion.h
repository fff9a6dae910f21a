#pragma once
// Registry and personality values between the kernel's objects and Core
// Foundation's: strings, numbers, booleans, data, arrays and dictionaries
// with string keys. Values of other kinds are left out (null).

#include <CoreFoundation/CoreFoundation.h>
#include <libkern/c++/OSObject.h>

namespace platform::kernel {

// Numbers of up to 32 bits become signed 32-bit CF numbers of the same
// bits, wider ones signed 64-bit; the caller releases the result.
CFTypeRef createCFObject(const OSObject* object);
// CF numbers become 64-bit numbers (floating-point ones are left out);
// the caller releases the result.
OSObject* createKernelObject(CFTypeRef value);

}  // namespace platform::kernel
