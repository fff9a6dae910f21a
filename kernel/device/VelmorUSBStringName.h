#pragma once
// Names the device sends as USB string descriptors, turned into UTF-8.

#include <libkern/c++/OSString.h>

class VelmorUSBStringName {
 public:
  // The name in the first `received` bytes of a reply, or null when they are
  // not a string descriptor. Surrogate pairs become one character, a lone
  // surrogate U+FFFD; the text ends at a zero unit or before a character
  // that would take it past 255 bytes.
  static OSString* fromReply(const UInt8* reply, UInt32 received);

  static constexpr UInt32 kMaxNameBytes = 255;
};
