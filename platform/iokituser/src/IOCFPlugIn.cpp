// Plug-in interfaces of services, made through the CFPlugIn bundle the
// service names for the plug-in type.

#include <IOKit/IOCFPlugIn.h>
#include <IOKit/IOService.h>
#include <PlatformCF/CFText.h>
#include <libkern/c++/OSString.h>
#include <strings.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ObjectNames.h"

namespace {

// Turns a service and a plug-in type into a started plug-in interface. The type's UUID text is
// looked up in the service's kIOCFPlugInTypesKey dictionary, the path found there is loaded as a
// CFPlugIn bundle, and its factories are tried until one answers for the wanted interface.
// IOCreatePlugInInterfaceForService then runs Probe and Start on it and hands its reference to the
// caller, who gives it back through IODestroyPlugInInterface. Loaded bundles sit in a process-wide
// map guarded by a mutex.
std::string uuidText(CFUUIDRef uuid) {
  CFStringRef text = CFUUIDCreateString(kCFAllocatorDefault, uuid);
  std::string result = platform::cf::utf8Text(text);
  CFRelease(text);
  return result;
}

// The bundle path the service names for the type, below the extensions folder.
std::string plugInPath(io_service_t service, CFUUIDRef pluginType) {
  IOService* provider = platform::iokit::copyObjectAs<IOService>(service);
  if (!provider) return {};
  std::string wanted = uuidText(pluginType);
  std::string path;
  OSDictionary* types = OSDynamicCast(OSDictionary, provider->copyProperty(kIOCFPlugInTypesKey));
  for (unsigned int i = 0; types && i < types->getCount(); ++i) {
    const OSString* key = OSDynamicCast(const OSString, types->iteratedObject(i));
    const OSString* value = key ? OSDynamicCast(const OSString, types->getObject(key)) : nullptr;
    // The UUID text is compared without regard to case, so a key written in lower case still
    // matches. The loop runs on after a match, so of two keys that differ just in case the later
    // one wins.
    if (value && strcasecmp(key->getCStringNoCopy(), wanted.c_str()) == 0) {
      path = value->getCStringNoCopy();
    }
  }
  if (types) types->release();
  provider->release();
  return path;
}

// Plug-ins stay loaded: their instances' code lives in them.
CFPlugInRef loadPlugIn(const std::string& path) {
  static std::mutex mutex;
  static auto* loaded = new std::map<std::string, CFPlugInRef>;
  // The lock is held across the load as well, so two threads asking for the same path cannot both
  // create the bundle. A failed load is not entered in the map, so the next call tries again.
  std::lock_guard lock(mutex);
  auto it = loaded->find(path);
  if (it != loaded->end()) return it->second;
  std::string full = "/System/Library/Extensions/" + path;
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(full.c_str()),
      static_cast<CFIndex>(full.size()), true);
  if (!url) return nullptr;
  CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  if (plugIn) (*loaded)[path] = plugIn;
  return plugIn;
}

IOCFPlugInInterface** createInterface(CFPlugInRef plugIn, CFUUIDRef pluginType,
                                      CFUUIDRef interfaceType) {
  CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(pluginType, plugIn);
  IOCFPlugInInterface** interface = nullptr;
  for (CFIndex i = 0; factories && !interface && i < CFArrayGetCount(factories); ++i) {
    auto factory = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, i));
    auto** instance = static_cast<IUnknownVTbl**>(
        CFPlugInInstanceCreate(kCFAllocatorDefault, factory, pluginType));
    if (!instance) continue;
    LPVOID answer = nullptr;
    // A successful query gives a reference of its own, so the instance's first reference can be
    // dropped below whether or not the interface was found.
    if ((*instance)->QueryInterface(instance, CFUUIDGetUUIDBytes(interfaceType), &answer) >= 0) {
      interface = static_cast<IOCFPlugInInterface**>(answer);
    }
    (*instance)->Release(instance);
  }
  if (factories) CFRelease(factories);
  return interface;
}

}  // namespace

kern_return_t IOCreatePlugInInterfaceForService(io_service_t service, CFUUIDRef pluginType,
                                                CFUUIDRef interfaceType,
                                                IOCFPlugInInterface*** theInterface,
                                                SInt32* theScore) {
  if (!pluginType || !interfaceType || !theInterface || !theScore) return kIOReturnBadArgument;
  *theInterface = nullptr;
  std::string path = plugInPath(service, pluginType);
  if (path.empty()) return kIOReturnUnsupported;
  CFPlugInRef plugIn = loadPlugIn(path);
  if (!plugIn) return kIOReturnUnsupported;
  IOCFPlugInInterface** interface = createInterface(plugIn, pluginType, interfaceType);
  if (!interface) return kIOReturnUnsupported;
  CFMutableDictionaryRef properties = nullptr;
  // The result is not checked: properties stays null when the read fails, and Probe and Start then
  // get null.
  IORegistryEntryCreateCFProperties(service, &properties, kCFAllocatorDefault, 0);
  SInt32 score = 0;
  IOReturn result = (*interface)->Probe(interface, properties, service, &score);
  // Start runs only after a successful Probe. If either fails, the interface is released, its
  // error becomes the result and the score stays unwritten.
  if (result == kIOReturnSuccess) result = (*interface)->Start(interface, properties, service);
  if (properties) CFRelease(properties);
  if (result != kIOReturnSuccess) {
    (*interface)->Release(interface);
    return result;
  }
  *theInterface = interface;
  *theScore = score;
  return kIOReturnSuccess;
}

// Stop has to come before Release, which may free the interface it is called on.
kern_return_t IODestroyPlugInInterface(IOCFPlugInInterface** interface) {
  if (!interface) return kIOReturnBadArgument;
  (*interface)->Stop(interface);
  (*interface)->Release(interface);
  return kIOReturnSuccess;
}
