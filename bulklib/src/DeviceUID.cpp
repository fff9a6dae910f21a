/*
 * Joins ids, model name and serial number (or, without one, the USB location) into the text by
 * which FindAudioDevice asks the audio server, so each character must match.
 */
#include "DeviceUID.h"

#include <cstdio>

#include "ModelGroups.h"
#include "UBString.h"

namespace bulklib {

namespace {

// The kernel driver's identifier is at most this long; the audio server
// plug-in appends its sub-device suffix to it.
constexpr size_t kKernelUIDBytes = 511;

bool hasAsioSubDevice(uint16_t productID, uint16_t bcdDevice) {
  if (isIn(kAsioUIDModelIDs, productID)) return true;
  // For these models release 0x022f gives no suffix and 0x0230 does.
  return isIn(kAsioUIDFirmwareModelIDs, productID) && bcdDevice >= kAsioUIDFirmwareFirstRelease;
}

}  // namespace

CFStringRef CreateDeviceUID(const DeviceUIDParts& parts) {
  char head[64];
  std::snprintf(head, sizeof head, "VelmorUSBAudioEngine2:%04x:%04x:%04x:", parts.vendorID,
                parts.productID, parts.bcdDevice);
  std::string uid = head + parts.modelName;
  if (!parts.serialNumber.empty()) {
    uid += ":S-" + parts.serialNumber;
  } else {
    char location[32];
    // Location 0x14200000 at super speed gives ":L-14200000:SS".
    std::snprintf(location, sizeof location, ":L-%08x%s", parts.locationID,
                  parts.speed == kSuperSpeed ? ":SS" : "");
    uid += location;
  }
  // Cutting comes before the suffix, so a long name cannot push ":ASIO" out; the result may reach
  // 516 bytes.
  uid.resize(UTF8Fit(uid, kKernelUIDBytes));
  if (hasAsioSubDevice(parts.productID, parts.bcdDevice)) uid += ":ASIO";
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(uid.data()),
                                 static_cast<CFIndex>(uid.size()), kCFStringEncodingUTF8, false);
}

}  // namespace bulklib
