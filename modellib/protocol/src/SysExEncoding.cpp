/*
 * Implements the number groups, the 8-to-7 packing and the checksum that the message converters
 * share. Readers move the caller's position and remaining count only on success, so a failed read
 * consumes nothing. Packers hand over a new block that the caller releases to match the allocator
 * it chose.
 */
#include "ModelProtocol/SysExEncoding.h"

#include <cstdlib>
#include <new>

#include "ModelProtocol/ProtocolConstants.h"

namespace mixer_protocol {

namespace {

template <typename Value>
bool readGroups(const uint8_t*& position, int& remaining, int groups, Value& value) {
  if (position == nullptr || remaining < groups) return false;
  uint32_t result = 0;
  // Five groups hold 35 bits, so the top three fall off the 32-bit result. Three groups hold 21,
  // cut to 16 by the cast below.
  for (int i = 0; i < groups; ++i) result = (result << SHIFT_BIT) | (position[i] & 0x7F);
  position += groups;
  remaining -= groups;
  value = Value(result);
  return true;
}

void appendGroups(uint32_t value, int groups, std::vector<uint8_t>& out) {
  // The highest group goes first, and leading zero groups are kept so the width is fixed: 300 in
  // three groups is 00 02 2C.
  for (int shift = SHIFT_BIT * (groups - 1); shift >= 0; shift -= SHIFT_BIT) {
    out.push_back(uint8_t((value >> shift) & 0x7F));
  }
}

uint8_t* allocate(uint64_t length, Allocator allocator) {
  // Matters where size_t is narrower than 64 bits; the cast below would otherwise shorten the
  // length.
  if (length > SIZE_MAX) return nullptr;
  if (allocator == Allocator::Malloc) return static_cast<uint8_t*>(std::malloc(size_t(length)));
  return new (std::nothrow) uint8_t[size_t(length)];
}

}  // namespace

bool getUint16(const uint8_t*& position, int& remaining, uint16_t& value) {
  return readGroups(position, remaining, 3, value);
}

bool getUint32(const uint8_t*& position, int& remaining, uint32_t& value) {
  return readGroups(position, remaining, 5, value);
}

void translateUint16(uint16_t value, std::vector<uint8_t>& out) {
  appendGroups(value, 3, out);
}

void translateUint32(uint32_t value, std::vector<uint8_t>& out) {
  appendGroups(value, 5, out);
}

bool convertTo7bit(const uint8_t* input, uint32_t count, uint8_t*& output, uint32_t& outputLength,
                   Allocator allocator) {
  if (input == nullptr || count == 0) return false;
  // Rounds up: 8 bytes need 2 groups, so 16 packed bytes. Unpacking yields 14, padding included,
  // as the original count is not stored.
  const uint64_t groups = (uint64_t(count) + 6) / 7;
  const uint64_t length = groups * 8;
  if (length > UINT32_MAX) return false;
  uint8_t* packed = allocate(length, allocator);
  if (packed == nullptr) return false;
  uint8_t* out = packed;
  for (uint64_t first = 0; first < count; first += 7) {
    uint8_t topBits = 0;
    for (int i = 0; i < 7; ++i) {
      const uint8_t byte = first + i < count ? input[first + i] : 0;
      *out++ = byte & 0x7F;
      // Byte i of the group puts its top bit in bit 6 - i; convertTo8bit takes it back from the
      // same place.
      topBits |= uint8_t((byte >> 7) << (6 - i));
    }
    *out++ = topBits;
  }
  output = packed;
  outputLength = uint32_t(length);
  return true;
}

bool convertTo8bit(const uint8_t*& position, uint32_t count, uint8_t*& output,
                   uint32_t& outputLength, Allocator allocator) {
  const uint32_t groups = position == nullptr ? 0 : count / 8;
  // This is a success, and position stays where it was.
  if (groups == 0) {
    output = nullptr;
    outputLength = 0;
    return true;
  }
  const uint64_t length = uint64_t(groups) * 7;
  uint8_t* unpacked = allocate(length, allocator);
  if (unpacked == nullptr) return false;
  const uint8_t* in = position;
  uint8_t* out = unpacked;
  for (uint32_t group = 0; group < groups; ++group, in += 8) {
    for (int k = 0; k < 7; ++k) {
      *out++ = uint8_t((in[k] & 0x7F) | (((in[7] >> (6 - k)) & 1) << 7));
    }
  }
  position = in;
  output = unpacked;
  outputLength = uint32_t(length);
  return true;
}

uint8_t calcCheckSum(const uint8_t* begin, const uint8_t* end) {
  uint8_t sum = 0;
  for (const uint8_t* byte = begin; byte < end; ++byte) sum = uint8_t(sum + *byte);
  // The sum may wrap at 256, because 128 divides 256 and only the low seven bits count. For 01 02
  // the result is 7D.
  return uint8_t((0u - sum) & 0x7F);
}

bool testCheckSum(const uint8_t* begin, const uint8_t* end) {
  // The byte at end is read, so it must lie inside the caller's buffer.
  return calcCheckSum(begin, end) == *end;
}

}  // namespace mixer_protocol
