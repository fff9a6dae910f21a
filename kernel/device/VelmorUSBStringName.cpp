/*
 * Turns the little-endian UTF-16 text of a USB string descriptor into zero-terminated UTF-8. Both
 * fromReply and copyDeviceString go through textOf, which checks the header and bounds the text by
 * the bytes at hand, and then convert, which joins surrogates and keeps room for the closing zero.
 */
#include "VelmorUSBStringName.h"

#include <IOKit/usb/USB.h>

namespace {

// Writes the code point as UTF-8; answers its length.
UInt32 encode(UInt32 codePoint, char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    // Six bits go into each trailing byte: U+20AC becomes E2 82 AC.
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

bool isHigh(UInt16 unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool isLow(UInt16 unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

UInt32 VelmorUSBStringName::convert(const UInt8* units, UInt32 unitCount, char* out,
                                    UInt32 capacity) {
  if (!out || capacity == 0) return 0;
  auto unitAt = [&](UInt32 i) -> UInt16 {
    return static_cast<UInt16>(units[2 * i] | (units[2 * i + 1] << 8));
  };
  UInt32 size = 0;
  for (UInt32 i = 0; i < unitCount; ++i) {
    const UInt16 unit = unitAt(i);
    if (unit == 0) break;
    UInt32 codePoint = unit;
    if (isHigh(unit) && i + 1 < unitCount && isLow(unitAt(i + 1))) {
      // Each half carries ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      codePoint = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
      // The low half is used up; met again, it would be taken for a lone surrogate.
      ++i;
    } else if (isHigh(unit) || isLow(unit)) {
      codePoint = 0xFFFD;
    }
    char bytes[4];
    const UInt32 count = encode(codePoint, bytes);
    // A character is written whole or not at all. With capacity 4, "abc" fits, but after "ab" a
    // two-byte character ends the text.
    if (size + count >= capacity) break;
    for (UInt32 k = 0; k < count; ++k) out[size++] = bytes[k];
  }
  out[size] = 0;
  return size;
}

bool VelmorUSBStringName::textOf(const UInt8* reply, UInt32 received, char* out, UInt32 capacity) {
  if (!reply || received < 2) return false;
  // A reply shorter than its bLength says holds only the bytes received.
  const UInt32 length = reply[0] < received ? reply[0] : received;
  // A bLength below 2 has to be refused before length - 2 is computed, as the unsigned result
  // would wrap.
  if (reply[0] < 2 || reply[1] != kIOUSBDescriptorTypeString) return false;
  // Skips the two header bytes; the division drops an odd last byte, so length 9 gives 3 units.
  convert(reply + 2, (length - 2) / 2, out, capacity);
  return true;
}

OSString* VelmorUSBStringName::fromReply(const UInt8* reply, UInt32 received) {
  char text[kMaxNameBytes + 1];
  if (!textOf(reply, received, text, sizeof(text))) return nullptr;
  return OSString::withCString(text);
}

void VelmorUSBStringName::copyDeviceString(IOUSBHostDevice* device, UInt8 index, char* out,
                                           UInt32 capacity) {
  constexpr UInt16 kEnglishLanguageID = 0x0409;
  if (!out || capacity == 0) return;
  // Set first, so the early return below and a refusal by textOf both leave an empty string.
  out[0] = 0;
  const IOUSBStringDescriptor* descriptor =
      device ? device->copyStringDescriptor(index, kEnglishLanguageID) : nullptr;
  if (!descriptor) return;
  textOf(reinterpret_cast<const UInt8*>(descriptor), descriptor->bLength, out, capacity);
  device->freeDescriptor(descriptor);
}
