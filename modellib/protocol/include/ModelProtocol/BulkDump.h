#pragma once
// Bulk dumps: chunk files packed 8-to-7 with a count and a checksum, in the
// small (two count groups) or large (five) frame.

#include <cstdint>
#include <vector>

#include "ProtocolTypes.h"

namespace mixer_protocol {

class BulkDump {
 public:
  BulkDump() = delete;

  // rest starts at the status byte. Decodes chunks 1, 2 and 3 only.
  static bool convertFormSysEx(CommandData& out, const uint8_t* rest, int length);
  // Appends the dump of a chunk command (258, 263, 282 to 288); false for any
  // other command, a missing or empty chunk.
  static bool convertToSysEx(std::vector<uint8_t>& out, uint16_t command, const void* data,
                             int size);
  static bool convertChunkData(std::vector<uint8_t>& out, const uint8_t* chunk, uint32_t size,
                               BULK_CHUNK_ID chunkId);
};

}  // namespace mixer_protocol
