// The shared encodings of the mixer protocol: 7-bit numbers, 8-to-7 packing
// and the checksum.

#include <ModelProtocol/SysExEncoding.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/CodecExamples.h"

using namespace mixer_protocol;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the converter's buffer into a vector and frees it, so tests can compare by value. The
// buffer must go back through std::free because Allocator::Malloc was asked for. If the conversion
// is refused, the outputs keep null and 0 and the result is an empty vector.
Bytes pack(const Bytes& input) {
  uint8_t* out = nullptr;
  uint32_t length = 0;
  EXPECT_TRUE(convertTo7bit(input.data(), uint32_t(input.size()), out, length, Allocator::Malloc));
  Bytes packed(out, out + length);
  std::free(out);
  return packed;
}

// The converter moves position past what it has used, so the distance from the start gives the
// bytes consumed. With no whole group it returns null, which std::free accepts.
Bytes unpack(const Bytes& packed, size_t* consumed = nullptr) {
  const uint8_t* position = packed.data();
  uint8_t* out = nullptr;
  uint32_t length = 0;
  EXPECT_TRUE(convertTo8bit(position, uint32_t(packed.size()), out, length, Allocator::Malloc));
  if (consumed) *consumed = size_t(position - packed.data());
  Bytes unpacked(out, out + length);
  std::free(out);
  return unpacked;
}

// Bytes with every top-bit pattern, so each place of a group is exercised.
Bytes patterned(size_t length) {
  Bytes bytes(length);
  // The second term changes the pattern after each 8 bytes. Byte 8, for instance, is 8 * 37 + 101
  // = 397, which is cut to 141 (0x8D) and so has its top bit set.
  for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(i * 37 + (i >> 3) * 101);
  return bytes;
}

TEST(ProtocolNumbers, ExamplesEncodeAndDecode) {
  for (const auto& example : protocoltest::kNumberExamples) {
    SCOPED_TRACE(example.value);
    // A byte already in the vector. The comparison below starts behind it, so the encoders have to
    // append and not write from the front.
    Bytes encoded{0x55};
    // Each encoded byte carries 7 bits: 3 bytes hold 21, enough for 16-bit values, and 5 bytes
    // hold 35, enough for 32-bit ones.
    if (example.groups == 3)
      translateUint16(uint16_t(example.value), encoded);
    else
      translateUint32(example.value, encoded);
    EXPECT_EQ(Bytes(encoded.begin() + 1, encoded.end()), example.bytes);

    Bytes input = example.bytes;
    input.push_back(0x66);  // a byte past the field stays unread
    const uint8_t* position = input.data();
    int remaining = int(input.size());
    uint32_t decoded = 0;
    if (example.groups == 3) {
      uint16_t value16 = 0;
      ASSERT_TRUE(getUint16(position, remaining, value16));
      decoded = value16;
    } else {
      ASSERT_TRUE(getUint32(position, remaining, decoded));
    }
    EXPECT_EQ(decoded, example.value);
    // The reader has to move the position and lower the remaining count by the same amount, as
    // callers read one field after another with the same pair.
    EXPECT_EQ(position, input.data() + example.groups);
    EXPECT_EQ(remaining, 1);
  }
}

TEST(ProtocolNumbers, RoundTripKeepsEveryByteBelow0x80) {
  // Most of these lie on either side of a 7-bit boundary, such as 0x7F and 0x80 or 0x3FFF and
  // 0x4000, where an encoding starts to need another byte.
  const uint32_t values[] = {0,          1,          0x7F,       0x80,       0x3FFF,
                             0x4000,     0x1FFFFF,   0x200000,   0xFFFFFFF,  0x10000000,
                             0x7FFFFFFF, 0x80000000, 0xDEADBEEF, 0xFFFFFFFE, 0xFFFFFFFF};
  for (uint32_t value : values) {
    SCOPED_TRACE(value);
    Bytes bytes;
    // Takes the low 16 bits only: 0xDEADBEEF goes in as 0xBEEF, which is why the 16-bit result is
    // compared with the same cast.
    translateUint16(uint16_t(value), bytes);
    translateUint32(value, bytes);
    // 3 bytes for the short field and 5 for the long one, read back below in the order they were
    // written.
    ASSERT_EQ(bytes.size(), 8u);
    for (uint8_t byte : bytes) EXPECT_LT(byte, 0x80);
    const uint8_t* position = bytes.data();
    int remaining = int(bytes.size());
    uint16_t value16 = 0;
    uint32_t value32 = 0;
    ASSERT_TRUE(getUint16(position, remaining, value16));
    ASSERT_TRUE(getUint32(position, remaining, value32));
    EXPECT_EQ(value16, uint16_t(value));
    EXPECT_EQ(value32, value);
    EXPECT_EQ(remaining, 0);
  }
}

TEST(ProtocolNumbers, TooFewBytesFailWithoutMoving) {
  const Bytes bytes{0x01, 0x02, 0x03, 0x04, 0x05};
  // The array holds five bytes in every round, so remaining alone must decide whether a read is
  // allowed.
  for (int available = 0; available <= 5; ++available) {
    SCOPED_TRACE(available);
    const uint8_t* position = bytes.data();
    int remaining = available;
    uint16_t value16 = 0x7777;
    EXPECT_EQ(getUint16(position, remaining, value16), available >= 3);
    if (available < 3) {
      EXPECT_EQ(position, bytes.data());
      EXPECT_EQ(remaining, available);
      EXPECT_EQ(value16, 0x7777);
    }
    // With three or more bytes available the 16-bit read has moved on, so the 32-bit read starts
    // again from the front.
    position = bytes.data();
    remaining = available;
    uint32_t value32 = 0x77777777;
    EXPECT_EQ(getUint32(position, remaining, value32), available == 5);
    if (available < 5) {
      EXPECT_EQ(position, bytes.data());
      EXPECT_EQ(remaining, available);
      EXPECT_EQ(value32, 0x77777777u);
    }
  }
}

TEST(ProtocolPacking, Examples) {
  for (const auto& example : protocoltest::kPackExamples) {
    SCOPED_TRACE(example.name);
    EXPECT_EQ(pack(example.input), example.packed);
    Bytes expected = example.input;
    // Each 8 packed bytes unpack to 7, and the original length isn't stored. An input of 10 bytes
    // packs to 16 and comes back as 14, with four zeros at the end.
    expected.resize(example.packed.size() / 8 * 7, 0x00);
    EXPECT_EQ(unpack(example.packed), expected);
  }
}

TEST(ProtocolPacking, RoundTripOverLengths) {
  // Chosen around multiples of 7, where a group fills up or a new one begins. The last is above
  // 65535, so a length kept in 16 bits would shrink to 3.
  const size_t lengths[] = {1, 2, 6, 7, 8, 13, 14, 15, 48, 49, 50, 700, 14329, 14336, 65539};
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    const Bytes input = patterned(length);
    const Bytes packed = pack(input);
    // Rounds up to whole groups: 15 bytes need (15 + 6) / 7 = 3 groups, which makes 24 packed
    // bytes and 21 unpacked ones, the last 6 of them zero.
    ASSERT_EQ(packed.size(), (length + 6) / 7 * 8);
    for (uint8_t byte : packed) ASSERT_LT(byte, 0x80);

    size_t consumed = 0;
    const Bytes unpacked = unpack(packed, &consumed);
    EXPECT_EQ(consumed, packed.size());
    ASSERT_EQ(unpacked.size(), (length + 6) / 7 * 7);
    EXPECT_EQ(Bytes(unpacked.begin(), unpacked.begin() + long(length)), input);
    for (size_t i = length; i < unpacked.size(); ++i) EXPECT_EQ(unpacked[i], 0x00) << i;
  }
}

TEST(ProtocolPacking, UnpackTakesWholeGroupsOnly) {
  const Bytes packed = pack(patterned(14));  // two groups
  for (size_t extra = 0; extra < 8; ++extra) {
    SCOPED_TRACE(extra);
    Bytes input = packed;
    // Adds up to 7 bytes, never enough for a third group. They must neither reach the output nor
    // be consumed, so position stops at 16.
    input.insert(input.end(), extra, 0x11);
    size_t consumed = 0;
    EXPECT_EQ(unpack(input, &consumed), patterned(14));
    EXPECT_EQ(consumed, 16u);
  }
  for (size_t length = 0; length < 8; ++length) {
    SCOPED_TRACE(length);
    const Bytes few(length, 0x01);
    const uint8_t* position = few.data();
    // A non-null marker that is never dereferenced. It shows that the call sets the pointer to
    // null itself, and 99 does the same for the length.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t outLength = 99;
    // Too little input counts as success with an empty result, unlike convertTo7bit, which refuses
    // empty input.
    EXPECT_TRUE(convertTo8bit(position, uint32_t(length), out, outLength, Allocator::Malloc));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLength, 0u);
    EXPECT_EQ(position, few.data());
  }
}

TEST(ProtocolPacking, EmptyInputIsRefusedAndLeavesTheOutputAlone) {
  const uint8_t byte = 1;
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  uint32_t length = 99;
  EXPECT_FALSE(convertTo7bit(&byte, 0, out, length, Allocator::Malloc));
  // A null input is refused even when the length claims there are bytes to read.
  EXPECT_FALSE(convertTo7bit(nullptr, 5, out, length, Allocator::Malloc));
  EXPECT_EQ(out, reinterpret_cast<uint8_t*>(1));
  EXPECT_EQ(length, 99u);
}

TEST(ProtocolPacking, NewAllocatorGivesTheSameBytes) {
  const Bytes input = patterned(20);
  uint8_t* out = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(convertTo7bit(input.data(), uint32_t(input.size()), out, length, Allocator::New));
  const Bytes packed(out, out + length);
  // Memory from Allocator::New must go back through delete[], and memory from Allocator::Malloc
  // through std::free. Mixing them is undefined.
  delete[] out;
  EXPECT_EQ(packed, pack(input));

  const uint8_t* position = packed.data();
  // out still holds the freed address here. The call has to replace it before the copy below reads
  // from it.
  ASSERT_TRUE(convertTo8bit(position, uint32_t(packed.size()), out, length, Allocator::New));
  const Bytes unpacked(out, out + length);
  delete[] out;
  EXPECT_EQ(unpacked, unpack(packed));
}

TEST(ProtocolChecksum, Examples) {
  for (const auto& example : protocoltest::kChecksumExamples) {
    SCOPED_TRACE(testing::PrintToString(example.bytes));
    Bytes bytes = example.bytes;
    const uint8_t* begin = bytes.data();
    const uint8_t* end = begin + bytes.size();
    EXPECT_EQ(calcCheckSum(begin, end), example.checksum);
    bytes.push_back(example.checksum);
    // The end passed in is the end of the data, which is where the checksum byte now sits. The
    // pointers are taken afresh because push_back may have moved the buffer.
    EXPECT_TRUE(testCheckSum(bytes.data(), bytes.data() + example.bytes.size()));
    // The mask keeps the wrong checksum a 7-bit value: 0x7F turns into 0x00 and not 0x80, so the
    // failure comes from the mismatch alone.
    bytes.back() = uint8_t((example.checksum + 1) & 0x7F);
    EXPECT_FALSE(testCheckSum(bytes.data(), bytes.data() + example.bytes.size()));
  }
}

}  // namespace
