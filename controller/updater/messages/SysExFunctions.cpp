/*
 * Holds the byte-level encodings that the message builders and the reply decoder share. Numbers
 * are split and rejoined in 7-bit groups, because a data byte inside a system-exclusive message
 * must stay below 0x80; convertTo7bit does the same for raw data. The writers append to the
 * caller's vector, so a message is built by calling them in wire order.
 */
#include "SysExFunctions.h"

#include <cstddef>
#include <iterator>

#include "UpdaterProtocol.h"

namespace {

// 300 in three groups gives 00 02 2C: 300 >> 14 is 0, 300 >> 7 is 2 and the low seven bits are 44.
void appendGroups(std::vector<uint8_t>& out, uint32_t value, int groups) {
  for (int shift = 7 * (groups - 1); shift >= 0; shift -= 7) {
    out.push_back(uint8_t((value >> shift) & 0x7F));
  }
}

bool readGroups(const uint8_t** cursor, int* remaining, int groups, uint32_t* value) {
  if (cursor == nullptr || *cursor == nullptr || remaining == nullptr || *remaining < groups) {
    return false;
  }
  uint32_t result = 0;
  // Five groups carry 35 bits, so the top three bits of the first group are shifted out of the
  // 32-bit result.
  for (int i = 0; i < groups; ++i) result = (result << 7) | ((*cursor)[i] & 0x7F);
  *cursor += groups;
  *remaining -= groups;
  *value = result;
  return true;
}

void appendHeader(std::vector<uint8_t>& out, uint8_t status) {
  out.insert(out.end(), {UpdaterProtocol::kSysExStart, UpdaterProtocol::kMakerId, status,
                         UpdaterProtocol::kModelByte});
}

}  // namespace

void translateUint8(std::vector<uint8_t>& out, uint8_t value) {
  appendGroups(out, value, 2);
}

void translateUint16(std::vector<uint8_t>& out, uint16_t value) {
  appendGroups(out, value, 3);
}

void translateUint32(std::vector<uint8_t>& out, uint32_t value) {
  appendGroups(out, value, 5);
}

bool getUint8(const uint8_t** cursor, int* remaining, uint8_t* value) {
  uint32_t wide = 0;
  if (!readGroups(cursor, remaining, 2, &wide)) return false;
  if (value != nullptr) *value = uint8_t(wide);
  return true;
}

bool getUint16(const uint8_t** cursor, int* remaining, uint16_t* value) {
  uint32_t wide = 0;
  if (!readGroups(cursor, remaining, 3, &wide)) return false;
  if (value != nullptr) *value = uint16_t(wide);
  return true;
}

bool getUint32(const uint8_t** cursor, int* remaining, uint32_t* value) {
  uint32_t wide = 0;
  if (!readGroups(cursor, remaining, 5, &wide)) return false;
  if (value != nullptr) *value = wide;
  return true;
}

bool convertTo7bit(const uint8_t* source, int count, std::vector<uint8_t>& destination) {
  if (source == nullptr || count <= 0) return false;
  // Grown once, then written in place: this runs for every data packet.
  const size_t start = destination.size();
  // The division rounds up: 8 source bytes make two groups, 16 bytes out. The resize may move the
  // storage, so source must not point into destination.
  destination.resize(start + size_t((count + 6) / 7) * 8);
  uint8_t* out = destination.data() + start;
  for (int group = 0; group < count; group += 7) {
    uint8_t topBits = 0;
    for (int i = 0; i < 7; ++i) {
      const uint8_t byte = group + i < count ? source[group + i] : 0;
      *out++ = byte & 0x7F;
      // Byte 0 goes to bit 6 and byte 6 to bit 0, leaving bit 7 clear; a lone 0x80 packs to seven
      // zeros and 0x40.
      topBits |= uint8_t((byte >> 7) << (6 - i));
    }
    *out++ = topBits;
  }
  return true;
}

uint8_t calcCheckSum(const std::vector<uint8_t>& bytes, int first, int last) {
  if (first < 0 || last < first || bytes.size() <= size_t(last)) return 0;
  uint32_t sum = 0;
  for (int i = first; i <= last; ++i) sum += bytes[size_t(i)];
  // The range plus this byte sums to a multiple of 128: 00 70 05 sums to 0x75 and gives 0x0B.
  return uint8_t((0u - sum) & 0x7F);
}

void setRequestHeader(std::vector<uint8_t>& out) {
  appendHeader(out, UpdaterProtocol::kStatusRequest);
}

void setHeader(std::vector<uint8_t>& out) {
  appendHeader(out, UpdaterProtocol::kStatusChange);
}

void setBulkHeader(std::vector<uint8_t>& out) {
  appendHeader(out, UpdaterProtocol::kStatusBulk);
}

void setAddress(std::vector<uint8_t>& out) {
  out.insert(out.end(), std::begin(UpdaterProtocol::kAddress), std::end(UpdaterProtocol::kAddress));
}
