/*
 * Decides whether a service satisfies a matching dictionary. Class, name and property conditions
 * are tested here first, each only if its key is present, and the service's own
 * matchPropertyTable() has the last word. The list of services to search comes from
 * ServicePublication.
 */
#include <PlatformKernel/ServiceMatching.h>
#include <libkern/c++/OSString.h>

#include <cstring>

#include "ServicePublication.h"

namespace platform::kernel {

namespace {

// The USB host family's classes and the older names user space matches on.
struct ClassAlias {
  const char* name;
  const char* className;
};
constexpr ClassAlias kClassAliases[] = {
    {"IOUSBDevice", "IOUSBHostDevice"},
    {"IOUSBInterface", "IOUSBHostInterface"},
};

// Accepts a single string or an array of strings, of which one must equal the service's name.
// Array entries that aren't strings are skipped, and an object of another kind matches nothing.
bool nameMatches(const IOService* service, const OSObject* names) {
  const char* name = service->getName();
  if (!name) return false;
  if (const OSString* one = OSDynamicCast(const OSString, names)) return one->isEqualTo(name);
  const OSArray* many = OSDynamicCast(const OSArray, names);
  for (unsigned int i = 0; many && i < many->getCount(); ++i) {
    const OSString* candidate = OSDynamicCast(const OSString, many->getObject(i));
    if (candidate && candidate->isEqualTo(name)) return true;
  }
  return false;
}

// Every wanted property must be present and equal. An empty dictionary therefore matches, while
// one missing property or a key that isn't a string fails the whole test.
bool propertiesMatch(const IOService* service, const OSObject* properties) {
  const OSDictionary* wanted = OSDynamicCast(const OSDictionary, properties);
  if (!wanted) return false;
  for (unsigned int i = 0; i < wanted->getCount(); ++i) {
    const OSString* key = OSDynamicCast(const OSString, wanted->iteratedObject(i));
    if (!key) return false;
    // copyProperty() hands over a reference, which is dropped before the result is acted on so
    // that both outcomes release it.
    OSObject* have = service->copyProperty(key->getCStringNoCopy());
    bool equal = have && wanted->getObject(key)->isEqualTo(have);
    if (have) have->release();
    if (!equal) return false;
  }
  return true;
}

}  // namespace

// Tries the name as given, then through the aliases. For "IOUSBDevice" an IOUSBHostDevice object
// fails the first cast but passes the second, made with the alias's class name.
bool conformsTo(const OSObject* object, const char* className) {
  if (!object || !className) return false;
  if (object->metaCast(className)) return true;
  for (const ClassAlias& alias : kClassAliases) {
    if (std::strcmp(alias.name, className) == 0 && object->metaCast(alias.className)) return true;
  }
  return false;
}

bool serviceMatches(IOService* service, OSDictionary* matching) {
  if (!service || !matching) return false;
  if (OSObject* className = matching->getObject("IOProviderClass")) {
    const OSString* name = OSDynamicCast(const OSString, className);
    if (!name || !conformsTo(service, name->getCStringNoCopy())) return false;
  }
  if (OSObject* names = matching->getObject("IONameMatch")) {
    if (!nameMatches(service, names)) return false;
  }
  if (OSObject* properties = matching->getObject("IOPropertyMatch")) {
    if (!propertiesMatch(service, properties)) return false;
  }
  SInt32 score = 0;
  // The score is required by the call but not used: the answer here is just yes or no.
  return service->matchPropertyTable(matching, &score);
}

OSArray* copyMatchingServices(OSDictionary* matching) {
  return ServicePublication::instance().copyMatchingServices(matching);
}

}  // namespace platform::kernel
