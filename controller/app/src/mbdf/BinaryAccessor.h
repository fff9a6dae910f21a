#pragma once
// Byte helpers of the block files: integers of 1, 2 or 4 bytes in either byte
// order, fixed-size text and byte fields, and the 4-byte alignment. Results
// are 0, or kInvalidArgument for a null pointer, a zero size or a source
// larger than its target.

#include <cstddef>
#include <cstdint>

class BinaryAccessor {
 public:
  static constexpr int32_t kInvalidArgument = INT32_MIN;

  // 0 for a size other than 1, 2 or 4, or a null pointer.
  static uint32_t getUInt(const uint8_t* bytes, size_t size, bool bigEndian);
  // As getUInt, a 2-byte value sign-extended (a 1-byte one is not).
  static int32_t getInt(const uint8_t* bytes, size_t size, bool bigEndian);
  // Any other size than 1, 2 or 4 stores nothing and answers 0.
  static int32_t setUInt(uint8_t* bytes, size_t size, uint32_t value, bool bigEndian);
  static int32_t setInt(uint8_t* bytes, size_t size, int32_t value, bool bigEndian);

  // The smaller of sourceSize and targetSize - 1 bytes, then a terminator.
  static int32_t getString(char* target, size_t targetSize, const uint8_t* source,
                           size_t sourceSize);
  // The source, the rest zero; a larger source fills the target and is refused.
  static int32_t getBinary(uint8_t* target, size_t targetSize, const uint8_t* source,
                           size_t sourceSize);
  // The text followed only by zeros up to the size, or its first size bytes.
  static bool isSameString(const uint8_t* bytes, size_t size, const char* text);
  static bool isSameBinary(const uint8_t* first, size_t firstSize, const uint8_t* second,
                           size_t secondSize);
  // The text up to its end or the size, the rest zero; a null text zero-fills.
  static int32_t setString(uint8_t* bytes, size_t size, const char* text);
  // The source, the rest zero; a larger source is refused.
  static int32_t setBinary(uint8_t* bytes, size_t size, const uint8_t* source, size_t sourceSize);
  static int32_t fillData(uint8_t* bytes, size_t size, uint8_t fill);
  static int32_t scrambleData(uint8_t* bytes, size_t size, uint8_t key);
  static int32_t unscrambleData(uint8_t* bytes, size_t size, uint8_t key);

  // The bytes up to the next multiple of 4 (0 to 3), and the size rounded up.
  static size_t getPaddingSize(size_t size);
  static size_t getAlignedSize(size_t size);
};
