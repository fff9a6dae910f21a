/*
 * Checks the number coding, bit packing and checksum of SysEx messages, whose data bytes carry
 * seven bits. Numbers are encoded and then decoded from the expected bytes, so an error shared by
 * encoder and decoder cannot cancel out. The decoders work through a cursor and a remaining count
 * passed by pointer, and the tests also check what these hold after success and after refusal.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SysExFunctions.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct NumberCase {
  const char* name;
  std::function<void(Bytes&)> encode;
  uint32_t value;
  // Highest group first, and that group holds the bits left over: 32 bits need 5 bytes, so
  // 0xFFFFFFFF starts with 0x0F, its upper 4 bits.
  Bytes bytes;
};

// Each value encoded, then decoded from exactly its bytes.
TEST(SysExFunctions, NumbersTravelIn7BitGroups) {
  const NumberCase cases[] = {
      {"8-bit A5", [](Bytes& b) { translateUint8(b, 0xA5); }, 0xA5, {0x01, 0x25}},
      {"8-bit FF", [](Bytes& b) { translateUint8(b, 0xFF); }, 0xFF, {0x01, 0x7F}},
      {"16-bit 300", [](Bytes& b) { translateUint16(b, 300); }, 300, {0x00, 0x02, 0x2C}},
      {"16-bit FFFF", [](Bytes& b) { translateUint16(b, 0xFFFF); }, 0xFFFF, {0x03, 0x7F, 0x7F}},
      {"32-bit 4096",
       [](Bytes& b) { translateUint32(b, 4096); },
       4096,
       {0x00, 0x00, 0x00, 0x20, 0x00}},
      {"32-bit FFFFFFFF",
       [](Bytes& b) { translateUint32(b, 0xFFFFFFFF); },
       0xFFFFFFFF,
       {0x0F, 0x7F, 0x7F, 0x7F, 0x7F}},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands for a message already begun. The encoders append to it, and the comparison below
    // skips it; an encoder that cleared the buffer would fail there.
    Bytes encoded{0x55};
    c.encode(encoded);
    EXPECT_EQ(Bytes(encoded.begin() + 1, encoded.end()), c.bytes);

    const uint8_t* cursor = c.bytes.data();
    int remaining = int(c.bytes.size());
    uint32_t decoded = 0;
    bool ok = false;
    // The length picks the decoder, as 8, 16 and 32 bits take 2, 3 and 5 bytes.
    if (c.bytes.size() == 2) {
      uint8_t v = 0;
      ok = getUint8(&cursor, &remaining, &v);
      decoded = v;
    } else if (c.bytes.size() == 3) {
      uint16_t v = 0;
      ok = getUint16(&cursor, &remaining, &v);
      decoded = v;
    } else {
      ok = getUint32(&cursor, &remaining, &decoded);
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(decoded, c.value);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(cursor, c.bytes.data() + c.bytes.size());
  }
}

TEST(SysExFunctions, DecodersRefuseTooFewBytes) {
  const Bytes bytes{0x01, 0x02, 0x03, 0x04, 0x05};
  for (int remaining = 0; remaining < 5; ++remaining) {
    SCOPED_TRACE(remaining);
    const uint8_t* cursor = bytes.data();
    int left = remaining;
    uint8_t v8 = 0x77;
    uint16_t v16 = 0x7777;
    uint32_t v32 = 0x77777777;
    EXPECT_EQ(getUint8(&cursor, &left, &v8), remaining >= 2);
    cursor = bytes.data();
    left = remaining;
    EXPECT_EQ(getUint16(&cursor, &left, &v16), remaining >= 3);
    cursor = bytes.data();
    left = remaining;
    // Five bytes are needed and at most four are offered, so this must fail on each pass and leave
    // cursor, count and value as they were.
    EXPECT_FALSE(getUint32(&cursor, &left, &v32));
    EXPECT_EQ(cursor, bytes.data());
    EXPECT_EQ(left, remaining);
    EXPECT_EQ(v32, 0x77777777u);
  }
  // Taken as unsigned, -1 would look like a huge count and let the read through.
  int negative = -1;
  const uint8_t* cursor = bytes.data();
  uint8_t v = 0;
  EXPECT_FALSE(getUint8(&cursor, &negative, &v));
  EXPECT_FALSE(getUint8(nullptr, &negative, &v));
}

struct PackCase {
  const char* name;
  Bytes input;
  Bytes packed;
};

// The eighth byte collects the top bits, from the first byte's in bit 6 to the seventh's in bit 0:
// 0x80 first and 0xFF last give 0x40 + 0x01 = 0x41. A short group is filled with zeros, so 0x81
// alone becomes 0x01, six zeros and 0x40.
TEST(SysExFunctions, PacksGroupsOfSevenWithTheirTopBitsLast) {
  const PackCase cases[] = {
      {"seven bytes",
       {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF},
       {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x7F, 0x41}},
      {"one byte", {0x81}, {0x01, 0, 0, 0, 0, 0, 0, 0x40}},
      {"eight bytes",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82},
       {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x02, 0, 0, 0, 0, 0, 0, 0x40}},
      {"top bit of each place",
       {0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80},
       {0, 0, 0, 0, 0, 0, 0, 0x55}},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    EXPECT_TRUE(convertTo7bit(c.input.data(), int(c.input.size()), packed));
    EXPECT_EQ(packed, c.packed);
  }
  Bytes untouched{0x09};
  EXPECT_FALSE(convertTo7bit(untouched.data(), 0, untouched));
  EXPECT_FALSE(convertTo7bit(nullptr, 3, untouched));
  EXPECT_EQ(untouched, Bytes{0x09});
}

TEST(SysExFunctions, PackedLengthIsEightPerStartedGroup) {
  const Bytes source(300, 0xAA);
  for (int count : {1, 6, 7, 8, 13, 14, 15, 256, 300}) {
    Bytes packed;
    ASSERT_TRUE(convertTo7bit(source.data(), count, packed));
    // The integer division comes first and rounds up to whole groups: 300 gives 306 / 7 = 43
    // groups, so 344 bytes.
    EXPECT_EQ(packed.size(), size_t((count + 6) / 7 * 8)) << count;
  }
}

struct ChecksumCase {
  const char* name;
  Bytes bytes;
  int first;
  // Included in the sum, so first == last covers one byte.
  int last;
  uint8_t checksum;
};

// The checksum brings the sum to a multiple of 128: 0x70 + 1 + 2 + 3 + 4 is 0x7A, and 0x80 - 0x7A
// is 0x06. A range outside the bytes gives 0, which is also the checksum of a zero sum, so the
// value alone does not report a bad range.
TEST(SysExFunctions, ChecksumIsTheNegatedSevenBitSum) {
  const ChecksumCase cases[] = {
      {"address and payload",
       {0xF0, 0x7D, 0, 0x3E, 0, 6, 0x14, 0x00, 0x70, 1, 2, 3, 4},
       7,
       12,
       0x06},
      {"sum of zero", {0, 0, 0}, 0, 2, 0},
      {"one", {1}, 0, 0, 0x7F},
      {"wraps", {0x7F, 0x7F, 0x7F}, 0, 2, 0x03},
      {"one byte of the range", {0x10, 0x20, 0x30}, 1, 1, 0x60},
      {"first negative", {1, 2}, -1, 1, 0},
      {"last before first", {1, 2}, 1, 0, 0},
      {"last past the end", {1, 2}, 0, 2, 0},
      {"empty", {}, 0, 0, 0},
  };
  for (const ChecksumCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calcCheckSum(c.bytes, c.first, c.last), c.checksum);
  }
}

}  // namespace
