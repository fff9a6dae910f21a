#pragma once
// The encodings every mixer message shares: numbers in 7-bit groups (most
// significant first), bulk data packed 8-to-7, and the 7-bit checksum.

#include <cstdint>
#include <vector>

namespace mixer_protocol {

// Who allocates a packer's output: the codec always asks for malloc, because
// its output crosses into the host, which frees it with free(); New blocks are
// freed with delete[].
enum class Allocator { Malloc, New };

// Read three (five) groups at position into a 16-bit (32-bit) value, advance
// position and lower remaining; false, with nothing moved, when fewer remain.
bool getUint16(const uint8_t*& position, int& remaining, uint16_t& value);
bool getUint32(const uint8_t*& position, int& remaining, uint32_t& value);

// Append the value as three (five) groups.
void translateUint16(uint16_t value, std::vector<uint8_t>& out);
void translateUint32(uint32_t value, std::vector<uint8_t>& out);

// Packs count bytes into ceil(count / 7) * 8 bytes: per group of seven (the
// last padded with zeros) their low seven bits, then their top bits, the
// first byte's in bit 6. False for empty input or a failed allocation.
bool convertTo7bit(const uint8_t* input, uint32_t count, uint8_t*& output, uint32_t& outputLength,
                   Allocator allocator);

// Unpacks the whole groups of eight in count bytes into seven bytes each and
// advances position past them; fewer than eight bytes give an empty result
// (output null, length 0). False only for a failed allocation.
bool convertTo8bit(const uint8_t*& position, uint32_t count, uint8_t*& output,
                   uint32_t& outputLength, Allocator allocator);

// (-(sum of [begin, end))) & 0x7F; 0 for an empty range.
uint8_t calcCheckSum(const uint8_t* begin, const uint8_t* end);
// Whether the checksum of [begin, end) is the byte at end.
bool testCheckSum(const uint8_t* begin, const uint8_t* end);

}  // namespace mixer_protocol
