/*
 * Loads a kernel extension bundle and registers its driver personalities with the catalogue. The
 * executable is loaded first, so the driver classes are in the process before the catalogue learns
 * of them. Personalities are converted from CoreFoundation to kernel objects, and each is marked
 * with the bundle's identifier.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOCatalogue.h>
#include <PlatformCF/CFText.h>
#include <PlatformKernel/KernelExtensions.h>
#include <PlatformKernel/PropertyConversion.h>
#include <libkern/c++/OSString.h>

#include <vector>

namespace platform::kernel {

bool loadKernelExtension(const std::string& bundlePath) {
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bundlePath.c_str()),
      static_cast<CFIndex>(bundlePath.size()), true);
  if (!url) return false;
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  if (!bundle) return false;
  CFDictionaryRef info = CFBundleGetInfoDictionary(bundle);
  if (!info) {
    CFRelease(bundle);
    return false;
  }
  // A bundle without code (personalities for a driver built in) is fine.
  CFBundleLoadExecutable(bundle);
  std::string identifier;
  if (CFStringRef id = CFBundleGetIdentifier(bundle)) identifier = platform::cf::utf8Text(id);
  CFTypeRef personalities = CFDictionaryGetValue(info, CFSTR("IOKitPersonalities"));
  OSArray* list = OSArray::withCapacity(4);
  // Missing personalities, or ones that aren't a dictionary, leave the list empty; the load still
  // succeeds.
  if (personalities && CFGetTypeID(personalities) == CFDictionaryGetTypeID()) {
    OSDictionary* all = OSDynamicCast(OSDictionary, createKernelObject(personalities));
    for (unsigned int i = 0; all && i < all->getCount(); ++i) {
      // iteratedObject() yields a key, not a value, so the personality is looked up with it.
      // Entries that aren't dictionaries are skipped.
      OSDictionary* personality = OSDynamicCast(
          OSDictionary, all->getObject(OSDynamicCast(OSString, all->iteratedObject(i))));
      if (!personality) continue;
      if (!identifier.empty()) {
        OSString* id = OSString::withCString(identifier.c_str());
        // Replaces an identifier the personality already carries, so the bundle's own one wins.
        personality->setObject("CFBundleIdentifier", id);
        id->release();
      }
      list->setObject(personality);
    }
    // The personalities put in the list stay alive through the references the array took.
    if (all) all->release();
  }
  gIOCatalogue->addDrivers(list);
  list->release();
  // The bundle stays loaded: its classes live as long as the process.
  static std::vector<CFBundleRef>* loaded = new std::vector<CFBundleRef>;
  loaded->push_back(bundle);
  return true;
}

}  // namespace platform::kernel
