#pragma once
// A chunk-file reader of the tests' own, written from the file layout alone
// (32-byte chunk headers; a format body of big-endian uid and type words,
// element counts and channel markers; a data body of values in step with it),
// so a recall is checked against the file's bytes and not against the
// library's reading of them. It also finds the places a test breaks a file at.

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace chunkreader {

using Bytes = std::vector<uint8_t>;
// (uid, channel of the file, element index) → value.
using Values = std::map<std::tuple<uint16_t, uint16_t, uint16_t>, int32_t>;

struct Chunk {
  size_t header;  // offset of the chunk's header in the file
  size_t body;    // offset of its body
  uint32_t size;
};

inline uint32_t le32(const Bytes& file, size_t at) {
  return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
         uint32_t(file[at + 3]) << 24;
}

inline uint16_t be16(const Bytes& file, size_t at) {
  return uint16_t(file[at] << 8 | file[at + 1]);
}

// The chunk of that name in a little-endian file.
inline std::optional<Chunk> findChunk(const Bytes& file, const std::string& name) {
  size_t at = 0;
  while (at + 32 <= file.size()) {
    const uint32_t size = le32(file, at + 28);
    char stored[17] = {};
    std::memcpy(stored, file.data() + at, 16);
    if (name == stored) return Chunk{at, at + 32, size};
    at += 32 + size;
  }
  return std::nullopt;
}

struct FormatEntry {
  size_t at;  // offset of the entry in the file
  uint16_t uid;
  uint8_t kind;
  uint8_t size;
  uint16_t elements;
  uint16_t channels;  // of the group the entry is in
};

inline std::vector<FormatEntry> formatEntries(const Bytes& file, const std::string& list) {
  std::vector<FormatEntry> entries;
  const std::optional<Chunk> format = findChunk(file, "F_" + list);
  if (!format) return entries;
  uint16_t channels = 1;
  size_t at = format->body;
  const size_t end = format->body + format->size;
  while (at + 4 <= end) {
    const uint16_t word = be16(file, at);
    if (word == 0x8001) {
      channels = be16(file, at + 2);
      at += 4;
      continue;
    }
    const uint16_t type = be16(file, at + 2);
    const bool array = (type & 0x4000) != 0;
    const uint16_t elements = array ? uint16_t(be16(file, at + 4) & 0x7FFF) : 1;
    entries.push_back({at, word, uint8_t((type & 0x3FFF) >> 8), uint8_t(type & 0xFF),
                       elements == 0 ? uint16_t(1) : elements, channels});
    at += array ? 6 : 4;
  }
  return entries;
}

// Every value of a little-endian file, by the channel it was written for.
inline Values readValues(const Bytes& file, const std::string& list) {
  Values values;
  const std::optional<Chunk> data = findChunk(file, "D_" + list);
  if (!data) return values;
  size_t at = data->body;
  for (const FormatEntry& entry : formatEntries(file, list)) {
    for (uint16_t channel = 0; channel < entry.channels; ++channel) {
      for (uint16_t index = 0; index < entry.elements; ++index) {
        uint32_t raw = 0;
        for (uint8_t b = 0; b < entry.size; ++b) raw |= uint32_t(file[at + b]) << (8 * b);
        at += entry.size;
        int32_t value = int32_t(raw);
        if (entry.kind == 0 && entry.size < 4) {
          const uint32_t sign = 1u << (8 * entry.size - 1);
          value = int32_t((raw ^ sign) - sign);
        }
        values[{entry.uid, channel, index}] = value;
      }
    }
  }
  return values;
}

}  // namespace chunkreader
