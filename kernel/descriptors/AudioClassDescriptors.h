/*
 * Gives the descriptor parsers their constants, their unaligned field readers and one shared
 * header check.
 */
#pragma once
// Audio Class descriptor codes and little-endian field readers.

#include <IOKit/usb/USB.h>

enum : UInt8 {
  kAudioClass = 1,
  kAudioSubclassControl = 1,
  kAudioSubclassStreaming = 2,
  kAudioProtocol0200 = 0x20,
  kVendorSpecificClass = 0xFF,
  kAudioCsInterface = 0x24,
  kAudioCsEndpoint = 0x25,
  kAudioSubtypeGeneral = 1,
  kAudioSubtypeFormatType = 2,
  kAudioSubtypeClockSource = 0x0A,
};

inline UInt16 readLE16(const UInt8* bytes) {
  return static_cast<UInt16>(bytes[0] | (bytes[1] << 8));
}

// Reading byte by byte needs no alignment; 0x44 0xAC 0x00 gives 44100.
inline UInt32 readLE24(const UInt8* bytes) {
  return bytes[0] | (bytes[1] << 8) | (static_cast<UInt32>(bytes[2]) << 16);
}

inline UInt32 readLE32(const UInt8* bytes) {
  // The cast comes before the shift because a promoted int would take a top byte of 0x80 or more
  // into its sign bit.
  return readLE24(bytes) | (static_cast<UInt32>(bytes[3]) << 24);
}

// A class-specific interface descriptor of at least minimumLength bytes with
// this subtype.
inline bool isClassSpecific(const IOUSBDescriptorHeader* descriptor, UInt8 minimumLength,
                            UInt8 subtype) {
  // Null and length are tested before byte 2 is read, so minimumLength must be at least 3.
  return descriptor && descriptor->bLength >= minimumLength &&
         descriptor->bDescriptorType == kAudioCsInterface &&
         reinterpret_cast<const UInt8*>(descriptor)[2] == subtype;
}
