/*
 * Defines the result type that kernel calls return and the named codes they share, built by one
 * macro from a common base.
 */
#pragma once
// Kernel result codes: 0 for success, otherwise the I/O Kit error space
// (system 0x38, subsystem 0 for the common codes) plus a code.

#include <libkern/OSTypes.h>

typedef SInt32 kern_return_t;
typedef kern_return_t IOReturn;

#define KERN_SUCCESS 0
// Sets the code in the low bits of the base: 0x2C0 becomes 0xE00002C0, which reads as -536870208
// in the signed IOReturn. Failures are therefore negative, and callers compare with
// kIOReturnSuccess. A code above 0x3FFF would spill into the subsystem bits.
#define iokit_common_err(code) (static_cast<IOReturn>(0xE0000000u | (code)))

#define kIOReturnSuccess 0
#define kIOReturnInvalid iokit_common_err(0x1)
#define kIOReturnError iokit_common_err(0x2BC)
#define kIOReturnNoMemory iokit_common_err(0x2BD)
#define kIOReturnNoResources iokit_common_err(0x2BE)
#define kIOReturnNoDevice iokit_common_err(0x2C0)
#define kIOReturnNotPrivileged iokit_common_err(0x2C1)
#define kIOReturnBadArgument iokit_common_err(0x2C2)
#define kIOReturnExclusiveAccess iokit_common_err(0x2C5)
#define kIOReturnUnsupported iokit_common_err(0x2C7)
#define kIOReturnInternalError iokit_common_err(0x2C9)
#define kIOReturnIOError iokit_common_err(0x2CA)
#define kIOReturnNotOpen iokit_common_err(0x2CD)
#define kIOReturnBusy iokit_common_err(0x2D5)
#define kIOReturnTimeout iokit_common_err(0x2D6)
#define kIOReturnNotReady iokit_common_err(0x2D8)
#define kIOReturnNotAttached iokit_common_err(0x2D9)
#define kIOReturnNotPermitted iokit_common_err(0x2E2)
#define kIOReturnUnderrun iokit_common_err(0x2E7)
#define kIOReturnOverrun iokit_common_err(0x2E8)
#define kIOReturnAborted iokit_common_err(0x2EB)
#define kIOReturnNotResponding iokit_common_err(0x2ED)
#define kIOReturnIsoTooOld iokit_common_err(0x2F0)
#define kIOReturnIsoTooNew iokit_common_err(0x2F1)
