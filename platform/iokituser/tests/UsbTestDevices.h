#pragma once
// Simulated USB devices of one vendor for the user-space IOKit tests.

#include <IOKit/IOKitLib.h>

#include <memory>
#include <string>

#include "sim/AudioDeviceSets.h"
#include "sim/UsbBus.h"

namespace usb_test {

constexpr uint16_t kVendor = 0x8A41;  // above 0x7FFF: read back unsigned

inline std::shared_ptr<sim::SimulatedUsbDevice> makeDevice(uint16_t product, uint32_t location) {
  sim::UsbDeviceProfile profile =
      sim::audioClass2Device(sim::AudioClass2Variant::Standard, kVendor);
  profile.productID = product;
  profile.locationID = location;
  return std::make_shared<sim::SimulatedUsbDevice>(profile);
}

// The dictionary with key set to a 32-bit number.
inline CFMutableDictionaryRef withNumber(CFMutableDictionaryRef dictionary, CFStringRef key,
                                         SInt32 value) {
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
  CFDictionarySetValue(dictionary, key, number);
  CFRelease(number);
  return dictionary;
}

inline CFDictionaryRef vendorMatching() {
  return withNumber(IOServiceMatching("IOUSBDevice"), CFSTR("idVendor"), kVendor);
}

// A 32-bit number property, or -1 when missing or of another type.
inline int64_t numberProperty(io_registry_entry_t entry, const char* key) {
  CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
  CFTypeRef value = IORegistryEntryCreateCFProperty(entry, name, kCFAllocatorDefault, 0);
  CFRelease(name);
  int64_t result = -1;
  SInt32 number = 0;
  if (value && CFGetTypeID(value) == CFNumberGetTypeID() &&
      CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number)) {
    result = static_cast<uint32_t>(number);
  }
  if (value) CFRelease(value);
  return result;
}

}  // namespace usb_test
