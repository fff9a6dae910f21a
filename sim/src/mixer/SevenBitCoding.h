#pragma once
// The mixer's own view of the system-exclusive data encodings: numbers in
// 7-bit groups (most significant first), bulk data packed 8-to-7 with the top
// bits collected in every eighth byte, and the 7-bit checksum of bulk dumps.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim::mixer {

using Bytes = std::vector<uint8_t>;

// Appends value in `groups` 7-bit groups, most significant first.
void appendGroups(Bytes& out, uint32_t value, int groups);

// Reads `groups` bytes from position on; nullopt (position kept) when too few
// remain or a byte has its top bit set.
std::optional<uint32_t> readGroups(std::span<const uint8_t> bytes, size_t& position, int groups);

// Seven data bytes become eight; a short last group is padded with zeros.
Bytes packBulk(std::span<const uint8_t> data);

// Whole groups of eight become seven bytes each; a partial group is ignored.
Bytes unpackBulk(std::span<const uint8_t> packed);

// (-sum) & 7F over the bytes.
uint8_t bulkChecksum(std::span<const uint8_t> bytes);

}  // namespace sim::mixer
