#pragma once
// Mach ports received on a run loop. CFMachPortCreate makes a port (its
// receive right and one send right); the port's run-loop source calls the
// callback on the thread of the run loop that runs it, once per message, in
// the order the messages were sent. A message sent while the source is not
// yet made, or not running, waits in the port's queue.
//
// The callback's message is valid only during the call. The source holds
// its port, and the port its source, until CFMachPortInvalidate: invalidate
// a port that has a source before letting it go.
//
// Departures from the platform: only CFMachPortCreate makes ports (no
// CFMachPortCreateWithPort), and there is no invalidation callback.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFRunLoop.h>
#include <mach/port.h>

CF_EXTERN_C_BEGIN

typedef struct __CFMachPort* CFMachPortRef;

typedef struct {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
} CFMachPortContext;

typedef void (*CFMachPortCallBack)(CFMachPortRef port, void* msg, CFIndex size, void* info);

CF_EXPORT CFTypeID CFMachPortGetTypeID(void);
// Null when no port can be made; *shouldFreeInfo (when given) then says the
// caller still owns the context's info.
CF_EXPORT CFMachPortRef CFMachPortCreate(CFAllocatorRef allocator, CFMachPortCallBack callout,
                                         CFMachPortContext* context, Boolean* shouldFreeInfo);
// Stays the port's name after invalidation, though the port is gone.
CF_EXPORT mach_port_t CFMachPortGetPort(CFMachPortRef port);
// The port is destroyed (later sends to it fail, queued messages are
// dropped) and its source invalidated; the callback is not called again
// once this returns on the source's thread.
CF_EXPORT void CFMachPortInvalidate(CFMachPortRef port);
CF_EXPORT Boolean CFMachPortIsValid(CFMachPortRef port);
// The port's one source (made on the first call, with that order), retained
// for the caller; null for an invalid port.
CF_EXPORT CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef allocator,
                                                           CFMachPortRef port, CFIndex order);

CF_EXTERN_C_END
