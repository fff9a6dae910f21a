/*
 * Converts property values between libkern objects and Core Foundation objects, in both directions
 * and recursively through arrays and dictionaries. Each direction tests the types in turn and
 * returns a reference that the caller must release, or null for a type it does not handle.
 * Containers leave out elements that convert to null, so a converted array can be shorter than its
 * source, with later elements moved down. Integers keep their class of width, 32 or 64 bits, on
 * the way.
 */
#include <PlatformCF/CFText.h>
#include <PlatformKernel/PropertyConversion.h>
#include <libkern/c++/OSArray.h>
#include <libkern/c++/OSBoolean.h>
#include <libkern/c++/OSData.h>
#include <libkern/c++/OSDictionary.h>
#include <libkern/c++/OSNumber.h>
#include <libkern/c++/OSString.h>

#include <string>
#include <vector>

namespace platform::kernel {

namespace {

// Numbers of up to 32 bits become SInt32 and wider ones SInt64. The bits are kept and only the
// sign is read anew: a 32-bit 0xFFFFFFFF comes out as -1.
CFNumberRef createCFNumber(const OSNumber* number) {
  if (number->numberOfBits() <= 32) {
    SInt32 value = static_cast<SInt32>(number->unsigned32BitValue());
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
  }
  SInt64 value = static_cast<SInt64>(number->unsigned64BitValue());
  return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
}

OSNumber* createOSNumber(CFNumberRef number) {
  // An OSNumber holds integers only, so a floating-point value gives null instead of being
  // rounded.
  if (CFNumberIsFloatType(number)) return nullptr;
  SInt64 value = 0;
  CFNumberGetValue(number, kCFNumberSInt64Type, &value);
  // The width follows the CF storage size. An SInt32 of -1 is read as a 64-bit -1 and passed on
  // with a width of 32, and createCFNumber turns its low 32 bits back into -1.
  unsigned int bits = CFNumberGetByteSize(number) <= 4 ? 32 : 64;
  return OSNumber::withNumber(static_cast<unsigned long long>(value), bits);
}

}  // namespace

// A null object needs no test of its own: OSDynamicCast gives null for it each time, and the last
// return is reached.
CFTypeRef createCFObject(const OSObject* object) {
  if (const OSString* string = OSDynamicCast(const OSString, object)) {
    return CFStringCreateWithCString(kCFAllocatorDefault, string->getCStringNoCopy(),
                                     kCFStringEncodingUTF8);
  }
  if (const OSNumber* number = OSDynamicCast(const OSNumber, object)) return createCFNumber(number);
  if (const OSBoolean* boolean = OSDynamicCast(const OSBoolean, object)) {
    // The two CF booleans are shared constants. The retain gives the caller a reference to
    // release, just as with the created objects.
    return CFRetain(boolean->isTrue() ? kCFBooleanTrue : kCFBooleanFalse);
  }
  if (const OSData* data = OSDynamicCast(const OSData, object)) {
    return CFDataCreate(kCFAllocatorDefault, static_cast<const UInt8*>(data->getBytesNoCopy()),
                        data->getLength());
  }
  if (const OSArray* array = OSDynamicCast(const OSArray, object)) {
    CFMutableArrayRef result =
        CFArrayCreateMutable(kCFAllocatorDefault, array->getCount(), &kCFTypeArrayCallBacks);
    for (unsigned int i = 0; i < array->getCount(); ++i) {
      if (CFTypeRef element = createCFObject(array->getObject(i))) {
        // The array's callbacks retain the element, so the reference from the recursive call is
        // dropped right after. The dictionary branch balances its key and value in the same way.
        CFArrayAppendValue(result, element);
        CFRelease(element);
      }
    }
    return result;
  }
  if (const OSDictionary* dictionary = OSDynamicCast(const OSDictionary, object)) {
    CFMutableDictionaryRef result =
        CFDictionaryCreateMutable(kCFAllocatorDefault, dictionary->getCount(),
                                  &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (unsigned int i = 0; i < dictionary->getCount(); ++i) {
      // Iterating over a dictionary gives its keys, and the value is then looked up by key.
      const OSString* key = OSDynamicCast(const OSString, dictionary->iteratedObject(i));
      if (!key) continue;
      CFTypeRef value = createCFObject(dictionary->getObject(key));
      if (!value) continue;
      CFStringRef cfKey = CFStringCreateWithCString(kCFAllocatorDefault, key->getCStringNoCopy(),
                                                    kCFStringEncodingUTF8);
      CFDictionarySetValue(result, cfKey, value);
      CFRelease(cfKey);
      CFRelease(value);
    }
    return result;
  }
  return nullptr;
}

OSObject* createKernelObject(CFTypeRef value) {
  // CFGetTypeID must not be called on null, so this test has to come first.
  if (!value) return nullptr;
  CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) {
    return OSString::withCString(platform::cf::utf8Text(static_cast<CFStringRef>(value)).c_str());
  }
  if (type == CFNumberGetTypeID()) return createOSNumber(static_cast<CFNumberRef>(value));
  if (type == CFBooleanGetTypeID()) {
    return OSBoolean::withBoolean(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
  }
  if (type == CFDataGetTypeID()) {
    CFDataRef data = static_cast<CFDataRef>(value);
    // withBytes copies the data, so the result does not depend on the life of the CFData.
    return OSData::withBytes(CFDataGetBytePtr(data),
                             static_cast<unsigned int>(CFDataGetLength(data)));
  }
  if (type == CFArrayGetTypeID()) {
    CFArrayRef array = static_cast<CFArrayRef>(value);
    OSArray* result = OSArray::withCapacity(static_cast<unsigned int>(CFArrayGetCount(array)));
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      if (OSObject* element = createKernelObject(CFArrayGetValueAtIndex(array, i))) {
        // The container takes its own reference, and releasing ours leaves it as the element's
        // only owner from this conversion.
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
    // Keys and values arrive in matching order and are borrowed from the dictionary, so neither
    // vector's contents are released.
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    OSDictionary* result = OSDictionary::withCapacity(static_cast<unsigned int>(count));
    for (CFIndex i = 0; i < count; ++i) {
      // The result is keyed by C strings, so an entry with another kind of key is skipped.
      if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
      if (OSObject* element = createKernelObject(values[i])) {
        result->setObject(platform::cf::utf8Text(static_cast<CFStringRef>(keys[i])).c_str(),
                          element);
        element->release();
      }
    }
    return result;
  }
  return nullptr;
}

}  // namespace platform::kernel
