#pragma once
// The application-defined events the bulk client posts to the main thread.

#include <cstdint>

// Four characters packed into a number, the first in the most significant byte.
constexpr int32_t EventCode(const char (&code)[5]) {
  return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                 uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}

inline constexpr int32_t kEventVusb = EventCode("Vusb");
inline constexpr int32_t kEventBulk = EventCode("Bulk");
inline constexpr int kVusbDeviceListChanged = 1;
inline constexpr int kVusbParametersChanged = 2;
inline constexpr int kBulkDataReceived = 1;

// Posts the event at the front of the shared application's queue; from any thread.
void PostApplicationEvent(int32_t code, int number);
