// Registry properties and links as seen from user space.

#include <IOKit/IOKitLib.h>
#include <IOKit/IORegistryEntry.h>
#include <PlatformCF/CFText.h>
#include <PlatformKernel/PropertyConversion.h>
#include <libkern/c++/OSIterator.h>

#include <cstring>
#include <string>

#include "ObjectNames.h"

using platform::iokit::copyObjectAs;
using platform::iokit::ObjectNames;

namespace {

// Answers property and link queries on registry entries named by the caller. An entry name is
// turned into a retained IORegistryEntry, the query runs on it, and the reference is dropped
// before returning. Property values leave as Core Foundation objects that the caller owns, and
// links leave as a named iterator. Plane names are looked up among the service and USB planes; one
// that matches neither gives null, which makes the link calls fail but just confines a property
// search to the entry itself.
const IORegistryPlane* planeNamed(const char* name) {
  if (!name) return nullptr;
  for (const IORegistryPlane* plane : {gIOServicePlane, gIOUSBPlane}) {
    if (std::strcmp(plane->name, name) == 0) return plane;
  }
  return nullptr;
}

// Null stands both for a missing property and for a value that could not be converted, so a search
// goes on past either.
CFTypeRef createProperty(const IORegistryEntry* entry, const std::string& key) {
  OSObject* value = entry->copyProperty(key.c_str());
  if (!value) return nullptr;
  CFTypeRef converted = platform::kernel::createCFObject(value);
  value->release();
  return converted;
}

// Depth first, in the plane's link order, the entry itself first.
CFTypeRef searchProperty(const IORegistryEntry* entry, const IORegistryPlane* plane,
                         const std::string& key, bool recursive, bool parents) {
  // With A linked to B and C, and B linked to D, the order is A, B, D, C, and the first entry that
  // yields a value ends the search.
  if (CFTypeRef found = createProperty(entry, key)) return found;
  if (!recursive || !plane) return nullptr;
  OSArray* next = parents ? entry->copyParentEntries(plane) : entry->copyChildEntries(plane);
  CFTypeRef found = nullptr;
  for (unsigned int i = 0; !found && i < next->getCount(); ++i) {
    const IORegistryEntry* linked = OSDynamicCast(IORegistryEntry, next->getObject(i));
    if (linked) found = searchProperty(linked, plane, key, recursive, parents);
  }
  next->release();
  return found;
}

kern_return_t linkIterator(io_registry_entry_t entry, const io_name_t planeName, bool parents,
                           io_iterator_t* iterator) {
  const IORegistryPlane* plane = planeNamed(planeName);
  IORegistryEntry* registryEntry = copyObjectAs<IORegistryEntry>(entry);
  // The entry may have been found even though the plane or the iterator pointer is missing, so it
  // is released before the error is returned.
  if (!plane || !registryEntry || !iterator) {
    if (registryEntry) registryEntry->release();
    return kIOReturnBadArgument;
  }
  OSIterator* links =
      parents ? registryEntry->getParentIterator(plane) : registryEntry->getChildIterator(plane);
  registryEntry->release();
  *iterator = ObjectNames::instance().nameFor(links);
  links->release();
  return kIOReturnSuccess;
}

}  // namespace

CFTypeRef IORegistryEntryCreateCFProperty(io_registry_entry_t entry, CFStringRef key,
                                          CFAllocatorRef, IOOptionBits) {
  if (!key) return nullptr;
  IORegistryEntry* registryEntry = copyObjectAs<IORegistryEntry>(entry);
  if (!registryEntry) return nullptr;
  CFTypeRef value = createProperty(registryEntry, platform::cf::utf8Text(key));
  registryEntry->release();
  return value;
}

// Hands out the whole property table as one converted dictionary, which the caller must release.
// The output is written on success alone, so a caller has to check the result or preset its
// variable to null. The allocator and the options are ignored.
kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry,
                                                CFMutableDictionaryRef* properties, CFAllocatorRef,
                                                IOOptionBits) {
  if (!properties) return kIOReturnBadArgument;
  IORegistryEntry* registryEntry = copyObjectAs<IORegistryEntry>(entry);
  if (!registryEntry) return kIOReturnBadArgument;
  OSDictionary* table = registryEntry->dictionaryWithProperties();
  registryEntry->release();
  CFTypeRef converted = platform::kernel::createCFObject(table);
  table->release();
  if (!converted) return kIOReturnNoMemory;
  *properties = static_cast<CFMutableDictionaryRef>(const_cast<void*>(converted));
  return kIOReturnSuccess;
}

CFTypeRef IORegistryEntrySearchCFProperty(io_registry_entry_t entry, const io_name_t plane,
                                          CFStringRef key, CFAllocatorRef, IOOptionBits options) {
  if (!key) return nullptr;
  IORegistryEntry* registryEntry = copyObjectAs<IORegistryEntry>(entry);
  if (!registryEntry) return nullptr;
  // Without kIORegistryIterateRecursively the entry alone is examined and the parents bit has no
  // effect; with it, kIORegistryIterateParents turns the walk from children to parents.
  CFTypeRef value = searchProperty(registryEntry, planeNamed(plane), platform::cf::utf8Text(key),
                                   (options & kIORegistryIterateRecursively) != 0,
                                   (options & kIORegistryIterateParents) != 0);
  registryEntry->release();
  return value;
}

kern_return_t IORegistryEntryGetChildIterator(io_registry_entry_t entry, const io_name_t plane,
                                              io_iterator_t* iterator) {
  return linkIterator(entry, plane, false, iterator);
}

kern_return_t IORegistryEntryGetParentIterator(io_registry_entry_t entry, const io_name_t plane,
                                               io_iterator_t* iterator) {
  return linkIterator(entry, plane, true, iterator);
}
