#pragma once
// The key a device goes by in this layer: its audio engine identifier,
// one wide character per UTF-16 unit, up to the first zero.

#include <USBBulk/UsbBulkRecords.h>

#include <string>

inline std::wstring devicePathOf(const tagUBSTRING& text) {
  std::wstring wide;
  for (uint16_t unit : text.chars) {
    if (unit == 0) break;
    wide.push_back(wchar_t(unit));
  }
  return wide;
}
