#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOCatalogue.h>
#include <PlatformKernel/KernelExtensions.h>
#include <libkern/c++/OSBoolean.h>
#include <libkern/c++/OSData.h>
#include <libkern/c++/OSNumber.h>

#include <vector>

namespace platform::kernel {

namespace {

std::string stringOf(CFStringRef string) {
  CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
  std::vector<char> buffer(static_cast<size_t>(size));
  if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8)) return {};
  return buffer.data();
}

// A property-list value as the kernel's object of the same kind; null for
// kinds the kernel has no object for (dates, floating-point numbers).
OSObject* kernelObject(CFTypeRef value) {
  CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) {
    return OSString::withCString(stringOf(static_cast<CFStringRef>(value)).c_str());
  }
  if (type == CFNumberGetTypeID()) {
    CFNumberRef number = static_cast<CFNumberRef>(value);
    if (CFNumberIsFloatType(number)) return nullptr;
    SInt64 integer = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
    return OSNumber::withNumber(static_cast<unsigned long long>(integer), 64);
  }
  if (type == CFBooleanGetTypeID()) {
    return OSBoolean::withBoolean(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
  }
  if (type == CFDataGetTypeID()) {
    CFDataRef data = static_cast<CFDataRef>(value);
    return OSData::withBytes(CFDataGetBytePtr(data),
                             static_cast<unsigned int>(CFDataGetLength(data)));
  }
  if (type == CFArrayGetTypeID()) {
    CFArrayRef array = static_cast<CFArrayRef>(value);
    OSArray* result = OSArray::withCapacity(static_cast<unsigned int>(CFArrayGetCount(array)));
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      if (OSObject* element = kernelObject(CFArrayGetValueAtIndex(array, i))) {
        result->setObject(element);
        element->release();
      }
    }
    return result;
  }
  if (type == CFDictionaryGetTypeID()) {
    CFDictionaryRef dictionary = static_cast<CFDictionaryRef>(value);
    CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<size_t>(count));
    std::vector<const void*> values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    OSDictionary* result = OSDictionary::withCapacity(static_cast<unsigned int>(count));
    for (CFIndex i = 0; i < count; ++i) {
      if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
      if (OSObject* element = kernelObject(values[i])) {
        result->setObject(stringOf(static_cast<CFStringRef>(keys[i])).c_str(), element);
        element->release();
      }
    }
    return result;
  }
  return nullptr;
}

}  // namespace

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
  if (CFStringRef id = CFBundleGetIdentifier(bundle)) identifier = stringOf(id);
  CFTypeRef personalities = CFDictionaryGetValue(info, CFSTR("IOKitPersonalities"));
  OSArray* list = OSArray::withCapacity(4);
  if (personalities && CFGetTypeID(personalities) == CFDictionaryGetTypeID()) {
    OSDictionary* all = OSDynamicCast(OSDictionary, kernelObject(personalities));
    for (unsigned int i = 0; all && i < all->getCount(); ++i) {
      OSDictionary* personality = OSDynamicCast(
          OSDictionary, all->getObject(OSDynamicCast(OSString, all->iteratedObject(i))));
      if (!personality) continue;
      if (!identifier.empty()) {
        OSString* id = OSString::withCString(identifier.c_str());
        personality->setObject("CFBundleIdentifier", id);
        id->release();
      }
      list->setObject(personality);
    }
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
