#pragma once
// The identifier under which the audio server plug-in publishes a device (or
// its ":ASIO" sub-device), rebuilt from what the USB MIDI driver tells of it
// in the form the kernel driver gives it.

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <string>

namespace bulklib {

constexpr uint32_t kSuperSpeed = 3;

struct DeviceUIDParts {
  uint16_t vendorID = 0;
  uint16_t productID = 0;
  uint16_t bcdDevice = 0;
  std::string modelName;     // UTF-8
  std::string serialNumber;  // UTF-8; empty: the location form
  uint32_t locationID = 0;
  uint32_t speed = 0;
};

// A new string; the caller releases it.
CFStringRef CreateDeviceUID(const DeviceUIDParts& parts);

}  // namespace bulklib
