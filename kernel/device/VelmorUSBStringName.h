#pragma once
// Names the device sends as USB string descriptors, turned into UTF-8.

#include <IOKit/usb/IOUSBHostDevice.h>
#include <libkern/c++/OSString.h>

class VelmorUSBStringName {
 public:
  // The name in the first `received` bytes of a reply, or null when they are
  // not a string descriptor. Surrogate pairs become one character, a lone
  // surrogate U+FFFD; the text ends at a zero unit or before a character
  // that would take it past 255 bytes.
  static OSString* fromReply(const UInt8* reply, UInt32 received);
  // The same text into out, which holds capacity bytes with the closing
  // zero; false when the bytes are no string descriptor.
  static bool textOf(const UInt8* reply, UInt32 received, char* out, UInt32 capacity);
  // unitCount little-endian UTF-16 units as UTF-8; answers the bytes written
  // before the closing zero. The text ends at a zero unit or before a
  // character that would not leave room for the zero.
  static UInt32 convert(const UInt8* units, UInt32 unitCount, char* out, UInt32 capacity);

  // The device's string of index in US English into out; empty when the
  // device has none or sends no string descriptor.
  static void copyDeviceString(IOUSBHostDevice* device, UInt8 index, char* out, UInt32 capacity);

  static constexpr UInt32 kMaxNameBytes = 255;
};
