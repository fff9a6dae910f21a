#pragma once
// The location form of the identifier under which the audio server plug-in
// publishes a device (or its ":ASIO" sub-device), rebuilt from what the USB
// MIDI driver tells of it.

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

namespace bulklib {

constexpr uint32_t kSuperSpeed = 3;

// A new string; the caller releases it. modelName is UTF-8.
CFStringRef CreateDeviceUID(uint16_t vendorID, uint16_t productID, uint16_t bcdDevice,
                            const char* modelName, uint32_t locationID, uint32_t speed);

}  // namespace bulklib
