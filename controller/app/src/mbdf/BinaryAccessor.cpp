/*
 * Converts between raw byte fields and numbers, text or binary data without keeping any state. The
 * signed calls reuse the unsigned ones, unscrambling reuses scrambling, and the aligned size
 * builds on the padding size, so a change to the base function reaches its partner. Null pointers
 * are checked before a byte is read or written, and copies are cut or refused by the stated sizes.
 */
#include "BinaryAccessor.h"

#include <algorithm>
#include <cstring>

namespace {

bool integerSize(size_t size) {
  return size == 1 || size == 2 || size == 4;
}

}  // namespace

uint32_t BinaryAccessor::getUInt(const uint8_t* bytes, size_t size, bool bigEndian) {
  if (bytes == nullptr || !integerSize(size)) return 0;
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) {
    // The most significant byte is taken first in either order: 01 02 gives 0x0102 big-endian and
    // 0x0201 little-endian, where the index runs down from size - 1.
    const uint8_t byte = bigEndian ? bytes[i] : bytes[size - 1 - i];
    value = (value << 8) | byte;
  }
  return value;
}

int32_t BinaryAccessor::getInt(const uint8_t* bytes, size_t size, bool bigEndian) {
  const uint32_t value = getUInt(bytes, size, bigEndian);
  // The narrowing to 16 bits makes the top bit a sign: FF FE read big-endian is 0xFFFE and becomes
  // -2 instead of 65534.
  if (size == 2) return int16_t(uint16_t(value));
  return int32_t(value);
}

int32_t BinaryAccessor::setUInt(uint8_t* bytes, size_t size, uint32_t value, bool bigEndian) {
  if (bytes == nullptr) return kInvalidArgument;
  if (!integerSize(size)) return 0;
  for (size_t i = 0; i < size; ++i) {
    // Least significant byte first; bits beyond size bytes are dropped, so 0x12345 in 2 bytes is
    // stored as 0x2345.
    const uint8_t byte = uint8_t(value >> (8 * i));
    bytes[bigEndian ? size - 1 - i : i] = byte;
  }
  return 0;
}

int32_t BinaryAccessor::setInt(uint8_t* bytes, size_t size, int32_t value, bool bigEndian) {
  return setUInt(bytes, size, uint32_t(value), bigEndian);
}

int32_t BinaryAccessor::getString(char* target, size_t targetSize, const uint8_t* source,
                                  size_t sourceSize) {
  if (target == nullptr || source == nullptr || targetSize == 0) return kInvalidArgument;
  // The zero-size check above keeps targetSize - 1 from wrapping round.
  const size_t count = std::min(sourceSize, targetSize - 1);
  std::memcpy(target, source, count);
  target[count] = 0;
  return 0;
}

int32_t BinaryAccessor::getBinary(uint8_t* target, size_t targetSize, const uint8_t* source,
                                  size_t sourceSize) {
  if (target == nullptr || source == nullptr || targetSize == 0) return kInvalidArgument;
  const size_t count = std::min(sourceSize, targetSize);
  std::memcpy(target, source, count);
  std::memset(target + count, 0, targetSize - count);
  return sourceSize > targetSize ? kInvalidArgument : 0;
}

bool BinaryAccessor::isSameString(const uint8_t* bytes, size_t size, const char* text) {
  if (bytes == nullptr || text == nullptr || size == 0) return false;
  // The bound means a text needs no terminator within its first size bytes.
  const size_t length = strnlen(text, size);
  if (std::memcmp(bytes, text, length) != 0) return false;
  return std::all_of(bytes + length, bytes + size, [](uint8_t b) { return b == 0; });
}

bool BinaryAccessor::isSameBinary(const uint8_t* first, size_t firstSize, const uint8_t* second,
                                  size_t secondSize) {
  if (first == nullptr || second == nullptr || firstSize == 0 || firstSize != secondSize)
    return false;
  return std::memcmp(first, second, firstSize) == 0;
}

int32_t BinaryAccessor::setString(uint8_t* bytes, size_t size, const char* text) {
  if (bytes == nullptr || size == 0) return kInvalidArgument;
  const size_t length = text != nullptr ? strnlen(text, size) : 0;
  if (length > 0) std::memcpy(bytes, text, length);
  std::memset(bytes + length, 0, size - length);
  return 0;
}

int32_t BinaryAccessor::setBinary(uint8_t* bytes, size_t size, const uint8_t* source,
                                  size_t sourceSize) {
  if (bytes == nullptr || source == nullptr || size == 0 || sourceSize > size)
    return kInvalidArgument;
  std::memcpy(bytes, source, sourceSize);
  std::memset(bytes + sourceSize, 0, size - sourceSize);
  return 0;
}

int32_t BinaryAccessor::fillData(uint8_t* bytes, size_t size, uint8_t fill) {
  if (bytes == nullptr || size == 0) return kInvalidArgument;
  std::memset(bytes, fill, size);
  return 0;
}

int32_t BinaryAccessor::scrambleData(uint8_t* bytes, size_t size, uint8_t key) {
  if (bytes == nullptr || size == 0) return kInvalidArgument;
  // XOR with the same key undoes itself, which is why unscrambleData can call this.
  for (size_t i = 0; i < size; ++i) bytes[i] ^= key;
  return 0;
}

int32_t BinaryAccessor::unscrambleData(uint8_t* bytes, size_t size, uint8_t key) {
  return scrambleData(bytes, size, key);
}

size_t BinaryAccessor::getPaddingSize(size_t size) {
  // The outer remainder turns 4 into 0 for aligned sizes: 5 gives 3, 8 gives (4 - 0) % 4 = 0.
  return (4 - size % 4) % 4;
}

size_t BinaryAccessor::getAlignedSize(size_t size) {
  return size + getPaddingSize(size);
}
