/*
 * Turns a device's identity into the descriptor bytes that a USB host reads, with 16-bit values
 * stored low byte first.
 */
#include "sim/UsbDeviceProfile.h"

#include <CoreFoundation/CoreFoundation.h>

namespace sim {

Bytes UsbDeviceProfile::deviceDescriptor() const {
  // Speed 3 and above reports USB 3.0, speed 2 reports 2.0, and anything slower reports 1.1.
  const uint16_t bcdUSB = speed >= 3 ? 0x0300 : speed == 2 ? 0x0200 : 0x0110;
  // The string indices near the end must agree with those that SimulatedUsbDevice answers; 0 tells
  // the host that there is no such string. Vendor 0xFFF0 is written as F0 FF.
  return {18,
          1,
          static_cast<uint8_t>(bcdUSB),
          static_cast<uint8_t>(bcdUSB >> 8),
          deviceClass,
          deviceSubClass,
          deviceProtocol,
          64,
          static_cast<uint8_t>(vendorID),
          static_cast<uint8_t>(vendorID >> 8),
          static_cast<uint8_t>(productID),
          static_cast<uint8_t>(productID >> 8),
          static_cast<uint8_t>(releaseNumber),
          static_cast<uint8_t>(releaseNumber >> 8),
          static_cast<uint8_t>(manufacturer.empty() ? 0 : 1),
          static_cast<uint8_t>(product.empty() ? 0 : 2),
          static_cast<uint8_t>(serialNumber.empty() ? 0 : 3),
          static_cast<uint8_t>(configurations.size())};
}

Bytes UsbDeviceProfile::stringDescriptor(const std::u16string& text) {
  // bLength is one byte: a descriptor holds at most 126 code units.
  const std::u16string units = text.substr(0, 126);
  // 126 units give a length of 254; one more would make 256, which wraps to 0 in a byte.
  Bytes bytes{static_cast<uint8_t>(2 + 2 * units.size()), 3};
  for (char16_t unit : units) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// Goes through UTF-16, so a character outside the basic plane takes two of the units that the
// other overload counts.
Bytes UsbDeviceProfile::stringDescriptor(const std::string& utf8) {
  // Text that is not UTF-8 gives an empty string descriptor.
  std::u16string units;
  if (CFStringRef text = CFStringCreateWithBytes(
          kCFAllocatorDefault, reinterpret_cast<const UInt8*>(utf8.data()),
          static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false)) {
    units.resize(static_cast<size_t>(CFStringGetLength(text)));
    CFStringGetCharacters(text, CFRangeMake(0, CFStringGetLength(text)),
                          reinterpret_cast<UniChar*>(units.data()));
    CFRelease(text);
  }
  return stringDescriptor(units);
}

UsbDeviceProfile UsbDeviceProfile::hub(uint8_t speed, uint32_t locationID) {
  UsbDeviceProfile profile;
  profile.vendorID = 0xFFF0;  // a placeholder: the hub's identity does not matter
  profile.productID = 0x0001;
  profile.deviceClass = 9;
  profile.deviceProtocol = speed >= 2 ? 1 : 0;
  profile.speed = speed;
  profile.locationID = locationID;
  // One hub-class interface with a single interrupt endpoint, number 1 towards the host, carrying
  // one byte.
  profile.configurations.push_back(
      ConfigurationBuilder(1).interface(0, 0, 9, 0, 0).endpoint(0x81, 0x03, 1, 12).build());
  return profile;
}

}  // namespace sim
