#pragma once
// The bare decode the device layer's receive path is measured against: every
// complete message of a stream split and read by the model protocol, the
// payloads freed. The number of messages read.

#include <ModelProtocol/IModelProtocol.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

inline int64_t splitAndRead(IModelProtocol& protocol, const std::vector<uint8_t>& stream) {
  int64_t decoded = 0;
  uint32_t position = 0;
  const auto total = uint32_t(stream.size());
  while (position < total) {
    uint32_t start = 0;
    uint32_t length = 0;
    if (!protocol.split(start, length, position, stream.data(), total)) break;
    CommandData record;
    std::memset(&record, 0, sizeof record);
    if (protocol.read(record, stream.data() + start, int(length))) {
      ++decoded;
      if (record.type == RCV_ALL_DATA) std::free(record.bulk.data);
      if (record.type == RCV_METER_LEVEL || record.type == RCV_METER_DB) {
        std::free(record.buffer.data);
      }
    }
    position = start + length;
  }
  return decoded;
}
