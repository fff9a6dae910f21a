#pragma once
// User-space IOKit: finding services, reading the registry, connections to
// user clients and notifications. Objects are names of the calling task
// (each handed out name holds a reference until IOObjectRelease); the
// kernel stand-in of the same process answers every call.
//
// Departure from the platform: connection memory is always mapped anywhere.

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitKeys.h>
#include <IOKit/IOMessage.h>
#include <IOKit/IOReturn.h>
#include <dispatch/dispatch.h>
#include <mach/mach.h>

#include <cstddef>
#include <cstdint>

typedef mach_port_t io_object_t;
typedef io_object_t io_iterator_t;
typedef io_object_t io_service_t;
typedef io_object_t io_registry_entry_t;
typedef io_object_t io_connect_t;
typedef mach_port_t task_port_t;
typedef char io_name_t[128];
typedef uint32_t IOOptionBits;
typedef uint64_t mach_vm_address_t;
typedef uint64_t mach_vm_size_t;

typedef struct IONotificationPort* IONotificationPortRef;

typedef void (*IOServiceMatchingCallback)(void* refcon, io_iterator_t iterator);
typedef void (*IOServiceInterestCallback)(void* refcon, io_service_t service, uint32_t messageType,
                                          void* messageArgument);

// The default master port: any master port argument may be this.
#define kIOMasterPortDefault ((mach_port_t)0)

enum : IOOptionBits {
  kIORegistryIterateRecursively = 0x00000001,
  kIORegistryIterateParents = 0x00000002,
};

enum : IOOptionBits {
  kIOMapAnywhere = 0x00000001,
  kIOMapReadOnly = 0x00001000,
};

#define IOKIT_EXPORT __attribute__((visibility("default")))

extern "C" {

// A send right to the master port; the caller deallocates it.
IOKIT_EXPORT kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);

// {"IOProviderClass": name}; the caller owns it (a matching call consumes it).
IOKIT_EXPORT CFMutableDictionaryRef IOServiceMatching(const char* name);
// The published services that match, in publication order. Consumes one
// reference of matching.
IOKIT_EXPORT kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort,
                                                        CFDictionaryRef matching,
                                                        io_iterator_t* existing);

// The next object (the caller releases it), or 0 at the end. A matching
// notification's iterator is armed again once it has answered 0.
IOKIT_EXPORT io_object_t IOIteratorNext(io_iterator_t iterator);

IOKIT_EXPORT kern_return_t IOObjectRetain(io_object_t object);
// Releasing the last reference of a notification ends the notification.
IOKIT_EXPORT kern_return_t IOObjectRelease(io_object_t object);
IOKIT_EXPORT boolean_t IOObjectConformsTo(io_object_t object, const io_name_t className);
IOKIT_EXPORT kern_return_t IOObjectGetClass(io_object_t object, io_name_t className);
IOKIT_EXPORT boolean_t IOObjectIsEqualTo(io_object_t object, io_object_t anObject);
// The references this task holds on the object's name; 0 for a name that is
// none (every reference given back).
IOKIT_EXPORT uint32_t IOObjectGetUserRetainCount(io_object_t object);

// Registry properties as CF objects, owned by the caller; null when missing.
IOKIT_EXPORT CFTypeRef IORegistryEntryCreateCFProperty(io_registry_entry_t entry, CFStringRef key,
                                                       CFAllocatorRef allocator,
                                                       IOOptionBits options);
IOKIT_EXPORT kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry,
                                                             CFMutableDictionaryRef* properties,
                                                             CFAllocatorRef allocator,
                                                             IOOptionBits options);
// The property of the entry or, with kIORegistryIterateRecursively, of the
// first entry below it (above it with kIORegistryIterateParents) in the plane.
IOKIT_EXPORT CFTypeRef IORegistryEntrySearchCFProperty(io_registry_entry_t entry,
                                                       const io_name_t plane, CFStringRef key,
                                                       CFAllocatorRef allocator,
                                                       IOOptionBits options);
IOKIT_EXPORT kern_return_t IORegistryEntryGetChildIterator(io_registry_entry_t entry,
                                                           const io_name_t plane,
                                                           io_iterator_t* iterator);
IOKIT_EXPORT kern_return_t IORegistryEntryGetParentIterator(io_registry_entry_t entry,
                                                            const io_name_t plane,
                                                            io_iterator_t* iterator);

// A connection to the user client the service makes for the task.
IOKIT_EXPORT kern_return_t IOServiceOpen(io_service_t service, task_port_t owningTask,
                                         uint32_t type, io_connect_t* connect);
// Closes the connection (clientClose, unless its task died first) and
// releases it.
IOKIT_EXPORT kern_return_t IOServiceClose(io_connect_t connect);

// Output counts and sizes: the room on entry, what was written on return.
IOKIT_EXPORT kern_return_t IOConnectCallMethod(io_connect_t connection, uint32_t selector,
                                               const uint64_t* input, uint32_t inputCnt,
                                               const void* inputStruct, size_t inputStructCnt,
                                               uint64_t* output, uint32_t* outputCnt,
                                               void* outputStruct, size_t* outputStructCnt);
IOKIT_EXPORT kern_return_t IOConnectCallScalarMethod(io_connect_t connection, uint32_t selector,
                                                     const uint64_t* input, uint32_t inputCnt,
                                                     uint64_t* output, uint32_t* outputCnt);
IOKIT_EXPORT kern_return_t IOConnectCallStructMethod(io_connect_t connection, uint32_t selector,
                                                     const void* inputStruct, size_t inputStructCnt,
                                                     void* outputStruct, size_t* outputStructCnt);

// Maps the memory of a type into the task: the same pages as the kernel's.
IOKIT_EXPORT kern_return_t IOConnectMapMemory64(io_connect_t connect, uint32_t memoryType,
                                                task_port_t intoTask, mach_vm_address_t* atAddress,
                                                mach_vm_size_t* ofSize, IOOptionBits options);
IOKIT_EXPORT kern_return_t IOConnectUnmapMemory64(io_connect_t connect, uint32_t memoryType,
                                                  task_port_t fromTask,
                                                  mach_vm_address_t atAddress);
// Gives the user client a send right to port for its messages.
IOKIT_EXPORT kern_return_t IOConnectSetNotificationPort(io_connect_t connect, uint32_t type,
                                                        mach_port_t port, uintptr_t reference);

// A port whose run-loop source delivers the notifications added on it to
// their callbacks, on the thread of the run loop that runs the source.
IOKIT_EXPORT IONotificationPortRef IONotificationPortCreate(mach_port_t masterPort);
// The port dies: notifications still added on it deliver nothing.
IOKIT_EXPORT void IONotificationPortDestroy(IONotificationPortRef notify);
// Delivers the port's notifications on the serial queue (retained) instead
// of through its run-loop source, each one after the last has run. Set once:
// a later call, or a null queue, changes nothing.
IOKIT_EXPORT void IONotificationPortSetDispatchQueue(IONotificationPortRef notify,
                                                     dispatch_queue_t queue);
// Owned by the notification port.
IOKIT_EXPORT CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify);
IOKIT_EXPORT mach_port_t IONotificationPortGetMachPort(IONotificationPortRef notify);

// notificationType is one of the kIO...Notification names. The iterator
// first holds the services already published (or matched); the callback is
// called once new ones wait and the iterator has been drained to its end.
// Consumes one reference of matching.
IOKIT_EXPORT kern_return_t IOServiceAddMatchingNotification(
    IONotificationPortRef notifyPort, const io_name_t notificationType, CFDictionaryRef matching,
    IOServiceMatchingCallback callback, void* refCon, io_iterator_t* notification);
// Every message to the service's interested parties (kIOGeneralInterest)
// reaches the callback.
IOKIT_EXPORT kern_return_t IOServiceAddInterestNotification(
    IONotificationPortRef notifyPort, io_service_t service, const io_name_t interestType,
    IOServiceInterestCallback callback, void* refCon, io_object_t* notification);

}  // extern "C"
