/*
 * Translates integers and raw bytes to and from bytes whose top bit is clear. Packing and
 * unpacking agree on the bit order of the collecting byte, so whole groups of seven survive the
 * round trip.
 */
#include "SevenBitCoding.h"

namespace sim::mixer {

void appendGroups(Bytes& out, uint32_t value, int groups) {
  for (int group = groups - 1; group >= 0; --group) {
    out.push_back(uint8_t((uint64_t(value) >> (7 * group)) & 0x7F));
  }
}

std::optional<uint32_t> readGroups(std::span<const uint8_t> bytes, size_t& position, int groups) {
  // Checks the full length before reading, so a short input fails without touching the bytes.
  if (position + size_t(groups) > bytes.size()) return std::nullopt;
  uint32_t value = 0;
  for (int i = 0; i < groups; ++i) {
    const uint8_t byte = bytes[position + size_t(i)];
    if (byte & 0x80) return std::nullopt;
    value = (value << 7) | byte;
  }
  position += size_t(groups);
  return value;
}

Bytes packBulk(std::span<const uint8_t> data) {
  Bytes packed;
  // Rounds up to whole groups: 8 data bytes make (8 + 6) / 7 = 2 groups, 16 packed bytes.
  packed.reserve((data.size() + 6) / 7 * 8);
  for (size_t start = 0; start < data.size(); start += 7) {
    uint8_t topBits = 0;
    for (size_t k = 0; k < 7; ++k) {
      const uint8_t byte = start + k < data.size() ? data[start + k] : 0;
      packed.push_back(byte & 0x7F);
      // Byte k's top bit goes to bit 6 - k, which keeps topBits itself below 0x80.
      if (byte & 0x80) topBits |= uint8_t(0x40 >> k);
    }
    packed.push_back(topBits);
  }
  return packed;
}

Bytes unpackBulk(std::span<const uint8_t> packed) {
  Bytes data;
  data.reserve(packed.size() / 8 * 7);
  for (size_t start = 0; start + 8 <= packed.size(); start += 8) {
    const uint8_t topBits = packed[start + 7];
    for (size_t k = 0; k < 7; ++k) {
      const bool top = (topBits >> (6 - k)) & 1;
      data.push_back(uint8_t((packed[start + k] & 0x7F) | (top ? 0x80 : 0)));
    }
  }
  return data;
}

uint8_t bulkChecksum(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t byte : bytes) sum = uint8_t(sum + byte);
  // Bytes summing to 0x85 give 0x7B; the two add up to 0x100, whose low seven bits are zero.
  return uint8_t(-sum) & 0x7F;
}

}  // namespace sim::mixer
