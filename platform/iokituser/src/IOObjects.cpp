// Object names, iterators and matching.

#include <IOKit/IOKitLib.h>
#include <IOKit/IOService.h>
#include <PlatformKernel/PropertyConversion.h>
#include <PlatformKernel/ServiceMatching.h>
#include <libkern/c++/OSCollectionIterator.h>
#include <libkern/c++/OSIterator.h>

#include <cstring>

#include "ObjectNames.h"

using platform::iokit::ObjectNames;

namespace {

// Lives as long as the process; every IOMasterPort hands out a send right.
mach_port_t masterPortName() {
  // The initializer runs once, even with several threads calling, so the process has a single such
  // port. If the allocation fails the name stays null and the insert call in IOMasterPort reports
  // the error.
  static mach_port_t port = [] {
    mach_port_t name = MACH_PORT_NULL;
    mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &name);
    return name;
  }();
  return port;
}

}  // namespace

// The same name comes back each time with one more send right on it, so each caller can drop its
// own.
kern_return_t IOMasterPort(mach_port_t, mach_port_t* masterPort) {
  if (!masterPort) return kIOReturnBadArgument;
  mach_port_t port = masterPortName();
  kern_return_t result =
      mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MAKE_SEND);
  if (result != KERN_SUCCESS) return result;
  *masterPort = port;
  return kIOReturnSuccess;
}

CFMutableDictionaryRef IOServiceMatching(const char* name) {
  if (!name) return nullptr;
  CFMutableDictionaryRef matching = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFStringRef className =
      CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
  CFDictionarySetValue(matching, CFSTR(kIOProviderClassKey), className);
  CFRelease(className);
  return matching;
}

// Takes over the reference to matching on every path past the null check. The matches are gathered
// during the call, so services published later do not show up in the iterator.
kern_return_t IOServiceGetMatchingServices(mach_port_t, CFDictionaryRef matching,
                                           io_iterator_t* existing) {
  if (!matching) return kIOReturnBadArgument;
  OSDictionary* table = OSDynamicCast(OSDictionary, platform::kernel::createKernelObject(matching));
  CFRelease(matching);
  if (!table || !existing) {
    if (table) table->release();
    return kIOReturnBadArgument;
  }
  OSArray* services = platform::kernel::copyMatchingServices(table);
  table->release();
  // The iterator keeps the array alive and the name keeps the iterator alive, so the local
  // references to both are dropped.
  OSCollectionIterator* iterator = OSCollectionIterator::withCollection(services);
  services->release();
  *existing = ObjectNames::instance().nameFor(iterator);
  iterator->release();
  return kIOReturnSuccess;
}

io_object_t IOIteratorNext(io_iterator_t iterator) {
  OSIterator* walker = platform::iokit::copyObjectAs<OSIterator>(iterator);
  if (!walker) return 0;
  // getNextObject gives no reference of its own; naming the object before walker is released keeps
  // it alive for the caller.
  io_object_t next = ObjectNames::instance().nameFor(walker->getNextObject());
  walker->release();
  return next;
}

kern_return_t IOObjectRetain(io_object_t object) {
  return ObjectNames::instance().retain(object);
}

kern_return_t IOObjectRelease(io_object_t object) {
  return ObjectNames::instance().release(object);
}

uint32_t IOObjectGetUserRetainCount(io_object_t object) {
  return ObjectNames::instance().references(object);
}

boolean_t IOObjectConformsTo(io_object_t object, const io_name_t className) {
  OSObject* kernelObject = ObjectNames::instance().copyObject(object);
  if (!kernelObject) return false;
  bool conforms = platform::kernel::conformsTo(kernelObject, className);
  kernelObject->release();
  return conforms;
}

kern_return_t IOObjectGetClass(io_object_t object, io_name_t className) {
  if (!className) return kIOReturnBadArgument;
  OSObject* kernelObject = ObjectNames::instance().copyObject(object);
  if (!kernelObject) return kIOReturnBadArgument;
  // Copies at most 127 characters and sets the last byte to zero separately, because strncpy adds
  // no terminator when the source fills the space. The size comes from io_name_t since className
  // is a plain pointer here. A 130-character name comes back as its first 127.
  std::strncpy(className, kernelObject->getMetaClass()->getClassName(), sizeof(io_name_t) - 1);
  className[sizeof(io_name_t) - 1] = '\0';
  kernelObject->release();
  return kIOReturnSuccess;
}

boolean_t IOObjectIsEqualTo(io_object_t object, io_object_t anObject) {
  OSObject* first = ObjectNames::instance().copyObject(object);
  OSObject* second = ObjectNames::instance().copyObject(anObject);
  // Compares kernel objects, not names, so two names for one object are equal. Names that stand
  // for nothing are not equal, even if they are the same number.
  bool equal = first && first == second;
  if (first) first->release();
  if (second) second->release();
  return equal;
}
