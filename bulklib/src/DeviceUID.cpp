#include "DeviceUID.h"

#include <cstdio>

#include "ModelGroups.h"

namespace bulklib {

namespace {

bool hasAsioSubDevice(uint16_t productID, uint16_t bcdDevice) {
  if (isIn(kAsioUIDModelIDs, productID)) return true;
  return isIn(kAsioUIDFirmwareModelIDs, productID) && bcdDevice >= kAsioUIDFirmwareFirstRelease;
}

}  // namespace

CFStringRef CreateDeviceUID(uint16_t vendorID, uint16_t productID, uint16_t bcdDevice,
                            const char* modelName, uint32_t locationID, uint32_t speed) {
  const char* suffix = speed == kSuperSpeed ? ":SS" : "";
  const char* asio = hasAsioSubDevice(productID, bcdDevice) ? ":ASIO" : "";
  // 255 bytes of model name and the fixed parts fit.
  char text[384];
  std::snprintf(text, sizeof text, "VelmorUSBAudioEngine2:%04x:%04x:%04x:%s:L-%08x%s%s", vendorID,
                productID, bcdDevice, modelName, locationID, suffix, asio);
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

}  // namespace bulklib
