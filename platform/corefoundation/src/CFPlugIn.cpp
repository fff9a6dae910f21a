/*
 * Keeps a process-wide table of plug-in factories and the types they can make, and creates
 * instances through them. CFPlugInCreate fills the table from a bundle's Info.plist, first
 * factories and then types; the register calls add to it directly. Clients look up factory UUIDs
 * by type, then pass one to CFPlugInInstanceCreate, which calls the factory function. Instances
 * are counted through the add and remove calls, and liveInstancesOf sums the counts for a bundle.
 * A single mutex guards the table.
 */
#include <CoreFoundation/CFPlugIn.h>

#include <algorithm>
#include <vector>

#include "CFBundleInternal.h"
#include "CFDictionaryInternal.h"
#include "CFLog.h"
#include "CFPlugInInternal.h"
#include "CFStringInternal.h"

const CFStringRef kCFPlugInFactoriesKey = CFSTR("CFPlugInFactories");
const CFStringRef kCFPlugInTypesKey = CFSTR("CFPlugInTypes");

namespace {

// A record has either a function and no plugIn, or a plugIn with a non-empty functionName and a
// null function; the registering calls refuse other combinations.
struct Factory {
  CFUUIDRef uuid;      // retained
  __CFBundle* plugIn;  // null for a function registered directly; bundles never go
  std::string functionName;
  CFPlugInFactoryFunction function;  // resolved from functionName on first use
  std::vector<CFUUIDRef> types;      // retained
  CFIndex instances = 0;
};

// Guards gFactories and the records in it. It is not recursive, so functions whose names end in
// Locked expect the caller to hold it and do not take it.
std::mutex gMutex;
// In registration order, which the find calls keep; lives until the process ends.
std::vector<Factory>& gFactories = *new std::vector<Factory>;

// The pointer goes into the vector, so adding or removing a factory can leave it dangling; use it
// under the same lock.
Factory* findLocked(CFUUIDRef uuid) {
  for (Factory& factory : gFactories)
    if (CFEqual(factory.uuid, uuid)) return &factory;
  return nullptr;
}

bool makesType(const Factory& factory, CFUUIDRef type) {
  return std::any_of(factory.types.begin(), factory.types.end(),
                     [type](CFUUIDRef candidate) { return CFEqual(candidate, type); });
}

void releaseFactory(Factory& factory) {
  for (CFUUIDRef type : factory.types) CFRelease(type);
  CFRelease(factory.uuid);
}

// Refuses a null or already registered uuid. The retain taken here is given back by
// releaseFactory.
bool registerLocked(CFUUIDRef uuid, __CFBundle* plugIn, std::string functionName,
                    CFPlugInFactoryFunction function) {
  if (uuid == nullptr || findLocked(uuid)) return false;
  gFactories.push_back(
      {static_cast<CFUUIDRef>(CFRetain(uuid)), plugIn, std::move(functionName), function, {}, 0});
  return true;
}

// Returns a new reference for the caller to release, or null when text is not a string or does not
// parse as a UUID.
CFUUIDRef uuidFromString(CFTypeRef text) {
  if (text == nullptr || CFGetTypeID(text) != CFStringGetTypeID()) return nullptr;
  return CFUUIDCreateFromString(kCFAllocatorDefault, static_cast<CFStringRef>(text));
}

// The entries of an Info.plist dictionary, in the file's order.
const std::vector<__CFDictionary::Entry>* entriesOf(CFDictionaryRef info, CFStringRef key) {
  const __CFDictionary* dictionary = cf::dictionary(CFDictionaryGetValue(info, key));
  return dictionary ? &dictionary->entries : nullptr;
}

std::string uuidText(CFUUIDRef uuid) {
  CFStringRef text = CFUUIDCreateString(kCFAllocatorDefault, uuid);
  std::string result = cf::stringUTF8(text);
  CFRelease(text);
  return result;
}

// A factory identifier that another registration holds already is refused,
// so one bundle cannot take over another's factory.
void registerBundleFactory(CFUUIDRef factory, __CFBundle* plugIn, CFStringRef functionName) {
  std::string name = cf::stringUTF8(functionName);
  if (name.empty()) return;
  std::lock_guard lock(gMutex);
  // registerLocked would refuse the duplicate silently; finding the holder first lets the log name
  // it.
  if (const Factory* holder = findLocked(factory)) {
    cf::log("CFPlugIn: factory %s of %s is already registered by %s; not registered again",
            uuidText(factory).c_str(), plugIn->systemPath.c_str(),
            holder->plugIn ? holder->plugIn->systemPath.c_str() : "a factory function");
    return;
  }
  registerLocked(factory, plugIn, std::move(name), nullptr);
}

// A bundle's types name only its own factories.
void registerBundleType(CFUUIDRef factoryUUID, CFUUIDRef type, const __CFBundle* plugIn) {
  std::lock_guard lock(gMutex);
  // Another bundle may have registered the same factory UUID first, so the owner is compared
  // before the type is added.
  Factory* factory = findLocked(factoryUUID);
  if (factory == nullptr || factory->plugIn != plugIn) return;
  if (!makesType(*factory, type)) factory->types.push_back(static_cast<CFUUIDRef>(CFRetain(type)));
}

// Entries that are not UUID strings with the expected values are passed over.
void registerFactories(__CFBundle* plugIn) {
  const auto* factories = entriesOf(plugIn->info, kCFPlugInFactoriesKey);
  for (size_t i = 0; factories && i < factories->size(); ++i) {
    const __CFDictionary::Entry& entry = (*factories)[i];
    CFUUIDRef factory = uuidFromString(entry.key);
    if (factory && CFGetTypeID(entry.value) == CFStringGetTypeID())
      registerBundleFactory(factory, plugIn, static_cast<CFStringRef>(entry.value));
    if (factory) CFRelease(factory);
  }
}

// The plist maps a type to its factories, while the table keeps types under their factory, so this
// turns the mapping round: type T listing F1 and F2 adds T to both records, provided both belong
// to this bundle.
void registerTypes(__CFBundle* plugIn) {
  const auto* types = entriesOf(plugIn->info, kCFPlugInTypesKey);
  for (size_t i = 0; types && i < types->size(); ++i) {
    const __CFDictionary::Entry& entry = (*types)[i];
    CFUUIDRef type = uuidFromString(entry.key);
    if (type && CFGetTypeID(entry.value) == CFArrayGetTypeID()) {
      auto factories = static_cast<CFArrayRef>(entry.value);
      for (CFIndex f = 0; f < CFArrayGetCount(factories); ++f) {
        CFUUIDRef factory = uuidFromString(CFArrayGetValueAtIndex(factories, f));
        if (factory) {
          registerBundleType(factory, type, plugIn);
          CFRelease(factory);
        }
      }
    }
    if (type) CFRelease(type);
  }
}

// A null plugIn means factories from any source. No match gives null rather than an empty array.
// The array is built under the lock so that its retains are taken before a factory can be
// unregistered.
CFArrayRef findFactories(CFUUIDRef type, const __CFBundle* plugIn) {
  if (type == nullptr) return nullptr;
  std::lock_guard lock(gMutex);
  std::vector<const void*> found;
  for (const Factory& factory : gFactories)
    if (makesType(factory, type) && (plugIn == nullptr || factory.plugIn == plugIn))
      found.push_back(factory.uuid);
  if (found.empty()) return nullptr;
  return CFArrayCreate(kCFAllocatorDefault, found.data(), CFIndex(found.size()),
                       &kCFTypeArrayCallBacks);
}

}  // namespace

CFTypeID CFPlugInGetTypeID(void) {
  return CFBundleGetTypeID();
}

CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL) {
  CFBundleRef bundle = CFBundleCreate(allocator, plugInURL);
  if (bundle == nullptr) return nullptr;
  // exchange returns the old flag, so a bundle is registered once however often it passes through
  // here. Factories go before types, because registerBundleType drops a type whose factory is not
  // in the table.
  if (!bundle->plugInRegistered.exchange(true)) {
    registerFactories(bundle);
    registerTypes(bundle);
  }
  return bundle;
}

CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn) {
  return plugIn;
}

CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID) {
  return findFactories(typeUUID, nullptr);
}

CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn) {
  // findFactories takes null to mean no filter, so a null plugIn has to stop here.
  return plugIn ? findFactories(typeUUID, plugIn) : nullptr;
}

void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  if (factoryUUID == nullptr || typeUUID == nullptr) return nullptr;
  CFPlugInFactoryFunction function = nullptr;
  __CFBundle* plugIn = nullptr;
  std::string functionName;
  {
    // The fields are copied out because the record may move or vanish once the lock is released.
    std::lock_guard lock(gMutex);
    Factory* factory = findLocked(factoryUUID);
    if (factory == nullptr) return nullptr;
    function = factory->function;
    plugIn = factory->plugIn;
    functionName = factory->functionName;
  }
  // A null function marks a factory registered by name; its symbol is looked up in the bundle
  // here, outside the lock.
  if (function == nullptr) {
    CFStringRef name = cf::makeString(functionName);
    function =
        reinterpret_cast<CFPlugInFactoryFunction>(CFBundleGetFunctionPointerForName(plugIn, name));
    CFRelease(name);
    if (function == nullptr) return nullptr;
  }
  // The factory runs unlocked: it registers its instance, which takes the lock.
  return function(allocator, typeUUID);
}

Boolean CFPlugInRegisterFactoryFunction(CFUUIDRef factoryUUID, CFPlugInFactoryFunction func) {
  if (func == nullptr) return false;
  std::lock_guard lock(gMutex);
  return registerLocked(factoryUUID, nullptr, {}, func);
}

Boolean CFPlugInRegisterFactoryFunctionByName(CFUUIDRef factoryUUID, CFPlugInRef plugIn,
                                              CFStringRef functionName) {
  std::string name = cf::stringUTF8(functionName);
  if (plugIn == nullptr || name.empty()) return false;
  std::lock_guard lock(gMutex);
  return registerLocked(factoryUUID, plugIn, std::move(name), nullptr);
}

Boolean CFPlugInUnregisterFactory(CFUUIDRef factoryUUID) {
  std::lock_guard lock(gMutex);
  auto it = std::find_if(
      gFactories.begin(), gFactories.end(),
      [factoryUUID](const Factory& factory) { return CFEqual(factory.uuid, factoryUUID); });
  if (it == gFactories.end()) return false;
  // The record holds plain references that erase would not release.
  releaseFactory(*it);
  gFactories.erase(it);
  return true;
}

Boolean CFPlugInRegisterPlugInType(CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  if (typeUUID == nullptr) return false;
  std::lock_guard lock(gMutex);
  Factory* factory = findLocked(factoryUUID);
  if (factory == nullptr) return false;
  // Adding a type the factory already has succeeds without a second entry, so one unregister call
  // removes it.
  if (!makesType(*factory, typeUUID))
    factory->types.push_back(static_cast<CFUUIDRef>(CFRetain(typeUUID)));
  return true;
}

Boolean CFPlugInUnregisterPlugInType(CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  std::lock_guard lock(gMutex);
  Factory* factory = findLocked(factoryUUID);
  if (factory == nullptr || typeUUID == nullptr) return false;
  auto it = std::find_if(factory->types.begin(), factory->types.end(),
                         [typeUUID](CFUUIDRef candidate) { return CFEqual(candidate, typeUUID); });
  if (it == factory->types.end()) return false;
  CFRelease(*it);
  factory->types.erase(it);
  return true;
}

void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID) {
  std::lock_guard lock(gMutex);
  if (Factory* factory = findLocked(factoryID)) ++factory->instances;
}

void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID) {
  std::lock_guard lock(gMutex);
  Factory* factory = findLocked(factoryID);
  // An unmatched remove leaves the count at zero instead of making it negative.
  if (factory && factory->instances > 0) --factory->instances;
}

// Factories registered as plain functions have no bundle, so they add nothing to a bundle's sum. A
// bundle whose two factories have 2 and 1 instances gives 3.
CFIndex cf::liveInstancesOf(const __CFBundle* plugIn) {
  std::lock_guard lock(gMutex);
  CFIndex count = 0;
  for (const Factory& factory : gFactories)
    if (factory.plugIn == plugIn) count += factory.instances;
  return count;
}

CFIndex CFPlugInGetInstanceCountForFactory(CFUUIDRef factoryID) {
  std::lock_guard lock(gMutex);
  Factory* factory = findLocked(factoryID);
  return factory ? factory->instances : 0;
}
