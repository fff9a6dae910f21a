/*
 * Pairs each bulk library's factory id with its bundle path. The ids are built by calls while the
 * program initializes its globals, so initializers in other source files cannot count on them.
 */
#include "BulkLibraries.h"

#include <cstring>

namespace {

V_GUID constantGuid(UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4, UInt8 b5, UInt8 b6, UInt8 b7,
                    UInt8 b8, UInt8 b9, UInt8 b10, UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14,
                    UInt8 b15) {
  // Core Foundation keeps constant UUIDs for the life of the program, so this one must not be
  // released.
  CFUUIDRef uuid = CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, b0, b1, b2, b3, b4, b5, b6,
                                                  b7, b8, b9, b10, b11, b12, b13, b14, b15);
  const CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
  V_GUID guid;
  // The byte copy is only valid while both forms have the same size.
  static_assert(sizeof guid.bytes == sizeof bytes);
  std::memcpy(guid.bytes, &bytes, sizeof bytes);
  return guid;
}

}  // namespace

const BulkLibInfo g_bulkLibInfos[kBulkLibCount] = {
    {constantGuid(0x90, 0x9C, 0xF5, 0xD1, 0x59, 0x3F, 0x49, 0x19, 0xA9, 0xEA, 0x9B, 0x4E, 0x1C,
                  0x0A, 0x9D, 0x84),
     CFSTR("VelmorQuenhardtUSBAudio.kext/Contents/PlugIns/VelmorQuenhardtUSBBulk.bundle")},
    {constantGuid(0x06, 0x97, 0xAE, 0x9A, 0x1D, 0xF0, 0x4E, 0xE2, 0xA4, 0xF2, 0x1D, 0xA4, 0xB8,
                  0x1F, 0xC0, 0xFC),
     CFSTR("Velmor/TBTDriver/Components/VelmorQuenhardtTBTLib.bundle")},
};

CFPlugInRef g_bulkLibPlugins[kBulkLibCount] = {nullptr, nullptr};
