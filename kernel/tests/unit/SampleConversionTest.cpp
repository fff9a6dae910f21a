// Float and integer samples of every width, wider ring frames and the right
// channel's delay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VelmorUSBAudioSampleConversion.h"

namespace {

using Bytes = std::vector<UInt8>;
constexpr float kInf = std::numeric_limits<float>::infinity();

// The width is in bits, and the expected bytes are little endian, lowest byte first.
struct EncodeCase {
  UInt32 width;
  float x;
  Bytes expected;
};

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, ScalesClampsAndTruncates) {
  const EncodeCase& c = GetParam();
  // The 0xAA filling makes a byte that encode fails to write show up in the comparison.
  Bytes out(c.width / 8, 0xAA);
  VelmorUSBAudioSampleConversion::encode(c.x, c.width, out.data());
  EXPECT_EQ(out, c.expected) << c.width << "-bit " << c.x;
}

// Full scale is 2^(width - 1), so 0.5 at 16 bits is 16384, or 0x4000, stored as 00 40. 1.0 would
// be one step too high and is clamped to 0x7FFF. The tiny negative values tell truncation from
// rounding down: -0.00001 at 8 bits scales to about -0.0013 and must give 0x00, where rounding
// down would give 0xFF. At 32 bits the 24-bit value is shifted up by 8, so 1.0 ends as 0x7FFFFF00
// with a zero low byte.
INSTANTIATE_TEST_SUITE_P(
    EdgeValues, EncodeTest,
    testing::Values(
        EncodeCase{8, 1.0f, {0x7F}}, EncodeCase{8, -1.0f, {0x80}}, EncodeCase{8, 0.99999f, {0x7F}},
        EncodeCase{8, -0.00001f, {0x00}}, EncodeCase{8, 0.5f, {0x40}}, EncodeCase{8, -0.5f, {0xC0}},
        EncodeCase{8, kInf, {0x7F}}, EncodeCase{8, -kInf, {0x80}}, EncodeCase{8, NAN, {0x00}},
        EncodeCase{16, 1.0f, {0xFF, 0x7F}}, EncodeCase{16, -1.0f, {0x00, 0x80}},
        EncodeCase{16, 0.99999f, {0xFF, 0x7F}}, EncodeCase{16, -0.00001f, {0x00, 0x00}},
        EncodeCase{16, 0.5f, {0x00, 0x40}}, EncodeCase{16, 2.0f, {0xFF, 0x7F}},
        EncodeCase{16, -2.0f, {0x00, 0x80}}, EncodeCase{16, kInf, {0xFF, 0x7F}},
        EncodeCase{16, -kInf, {0x00, 0x80}}, EncodeCase{16, NAN, {0x00, 0x00}},
        EncodeCase{24, 1.0f, {0xFF, 0xFF, 0x7F}}, EncodeCase{24, -1.0f, {0x00, 0x00, 0x80}},
        EncodeCase{24, 0.5f, {0x00, 0x00, 0x40}}, EncodeCase{24, -0.5f, {0x00, 0x00, 0xC0}},
        EncodeCase{24, -0.0000001f, {0x00, 0x00, 0x00}}, EncodeCase{24, kInf, {0xFF, 0xFF, 0x7F}},
        EncodeCase{24, NAN, {0x00, 0x00, 0x00}}, EncodeCase{32, 1.0f, {0x00, 0xFF, 0xFF, 0x7F}},
        EncodeCase{32, -1.0f, {0x00, 0x00, 0x00, 0x80}},
        EncodeCase{32, 0.5f, {0x00, 0x00, 0x00, 0x40}},
        EncodeCase{32, -kInf, {0x00, 0x00, 0x00, 0x80}},
        EncodeCase{32, NAN, {0x00, 0x00, 0x00, 0x00}}));

struct DecodeCase {
  UInt32 width;
  Bytes sample;
  float expected;
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

// With the sample at the top of a signed 32-bit value, one factor of 2^-31 serves each width and
// the sign comes along: 0x7F becomes 127 * 2^24, and the result is 127/128. The comparison is
// exact because the expected values are representable as floats.
TEST_P(DecodeTest, PlacesTheSampleInTheTopBits) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(VelmorUSBAudioSampleConversion::decode(c.sample.data(), c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeValues, DecodeTest,
    testing::Values(DecodeCase{8, {0x80}, -1.0f}, DecodeCase{8, {0x7F}, 127.0f / 128},
                    DecodeCase{8, {0x40}, 0.5f}, DecodeCase{8, {0xFF}, -1.0f / 128},
                    DecodeCase{16, {0x00, 0x40}, 0.5f}, DecodeCase{16, {0x00, 0x80}, -1.0f},
                    DecodeCase{16, {0xFF, 0x7F}, 32767.0f / 32768},
                    DecodeCase{24, {0x00, 0x00, 0xC0}, -0.5f},
                    DecodeCase{24, {0x00, 0x00, 0x80}, -1.0f},
                    DecodeCase{24, {0x01, 0x00, 0x00}, 1.0f / 8388608},
                    DecodeCase{32, {0x00, 0x00, 0x00, 0x80}, -1.0f},
                    DecodeCase{32, {0x00, 0x00, 0x00, 0x40}, 0.5f},
                    DecodeCase{32, {0x01, 0x00, 0x00, 0x00}, 1.0f / 2147483648.0f}));

// A width of 20 bits must leave the destination as it was, so a caller can't take the call as
// having filled the ring. isConvertibleWidth gives the answer beforehand.
TEST(SampleConversion, OtherWidthsAreNotConverted) {
  Bytes ring(12, 0xAA);
  const float mix[2] = {0.5f, 0.5f};
  VelmorUSBAudioSampleConversion::floatToInteger(mix, ring.data(), 0, 1, 2, 20, 6, nullptr);
  EXPECT_EQ(ring, Bytes(12, 0xAA));
  EXPECT_FALSE(VelmorUSBAudioSampleConversion::isConvertibleWidth(20));
}

// A stereo format in a ring of four channels: the format's channels are the
// first two of each ring frame.
TEST(SampleConversion, WiderRingFramesStepByTheRingFrameAndZeroTheRestOnOutput) {
  // The mix buffer is indexed by the same frame number as the ring, so frame 1 is read from mix[2]
  // and mix[3] and written at ring byte 8.
  const float mix[] = {0, 0, 0.5f, -0.5f, 0.25f, -1.0f};  // frames 0..2; frame 0 is not written
  Bytes ring(3 * 8, 0xAA);
  // The format's two 16-bit channels take 4 bytes of each 8-byte ring frame. The other 4 are
  // written as zero, which keeps stale data out of the channels the format does not have.
  VelmorUSBAudioSampleConversion::floatToInteger(mix, ring.data(), 1, 2, 2, 16, 8, nullptr);
  const Bytes expected{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,  // untouched
                       0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00,  //
                       0x00, 0x20, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(ring, expected);
  float input[4] = {};
  // Unlike the mix buffer, the input destination starts with the first requested frame: ring frame
  // 1 lands in input[0] and input[1], so four floats are enough for two frames.
  VelmorUSBAudioSampleConversion::integerToFloat(ring.data(), input, 1, 2, 2, 16, 8);
  EXPECT_EQ(std::vector<float>(input, input + 4), (std::vector<float>{0.5f, -0.5f, 0.25f, -1.0f}));
}

TEST(SampleConversion, PackedFramesCopyTheFormatBytesAndZeroAWiderDestination) {
  const Bytes packed{1, 2, 3, 4, 5, 6, 7, 8};
  Bytes ring(12, 0xAA);
  // Each side has its own step, 4 bytes in the source and 6 in the ring, while 4 bytes are copied
  // per frame. The 2 left over in each ring frame become zero. On the way back the steps change
  // places and those 2 bytes are skipped.
  VelmorUSBAudioSampleConversion::copyFrames(packed.data(), 4, ring.data(), 6, 2, 4);
  EXPECT_EQ(ring, (Bytes{1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0}));
  Bytes back(8, 0);
  VelmorUSBAudioSampleConversion::copyFrames(ring.data(), 6, back.data(), 4, 2, 4);
  EXPECT_EQ(back, packed);
}

// (L1,R1),(L2,R2) after a call that ended with R0 go out as (L1,R0),(L2,R1);
// R2 is held for the next call.
TEST(SampleConversion, RightChannelIsDelayedByOneFrameAcrossCalls) {
  const float r0 = 0.125f;
  // The value goes in as the previous call's last right sample and comes out as this call's.
  // Passing a null pointer, as the other tests do, leaves the right channel undelayed.
  float held = r0;
  const float first[] = {0.5f, 0.25f, -0.5f, -0.25f};
  Bytes ring(2 * 4 * 3, 0);
  VelmorUSBAudioSampleConversion::floatToInteger(first, ring.data(), 0, 2, 2, 16, 4, &held);
  EXPECT_EQ(held, -0.25f);
  // The call starts at frame 2, so the four leading zeros stand for frames 0 and 1, which it does
  // not read. The right channel of ring frame 2 gets the held -0.25, and 0.0625 is held in turn.
  const float second[] = {0, 0, 0, 0, 0.75f, 0.0625f};
  VelmorUSBAudioSampleConversion::floatToInteger(second, ring.data(), 2, 1, 2, 16, 4, &held);
  EXPECT_EQ(held, 0.0625f);
  float out[6] = {};
  VelmorUSBAudioSampleConversion::integerToFloat(ring.data(), out, 0, 3, 2, 16, 4);
  EXPECT_EQ(std::vector<float>(out, out + 6),
            (std::vector<float>{0.5f, r0, -0.5f, 0.25f, 0.75f, -0.25f}));
}

TEST(SampleConversion, RoundTripIsExactForEveryWidth) {
  for (UInt32 width : {8u, 16u, 24u, 32u}) {
    const UInt32 bytes = width / 8;
    // A float carries 24 significant bits, and 32-bit samples are written from a 24-bit value, so
    // finer steps would not come back exactly.
    const UInt32 valueBits = width == 32 ? 24 : width;
    std::vector<float> mix;
    // The lowest value, the steps around zero and the highest value: -128, -1, 0, 1 and 127 at 8
    // bits. Each is divided by full scale, a power of two, so the float is exact.
    for (SInt32 v : {-(1 << (valueBits - 1)), -1, 0, 1, (1 << (valueBits - 1)) - 1}) {
      mix.push_back(static_cast<float>(v) / static_cast<float>(1u << (valueBits - 1)));
    }
    Bytes ring(mix.size() * bytes);
    VelmorUSBAudioSampleConversion::floatToInteger(
        mix.data(), ring.data(), 0, static_cast<UInt32>(mix.size()), 1, width, bytes, nullptr);
    std::vector<float> back(mix.size());
    VelmorUSBAudioSampleConversion::integerToFloat(
        ring.data(), back.data(), 0, static_cast<UInt32>(mix.size()), 1, width, bytes);
    EXPECT_EQ(back, mix) << width;
  }
}

}  // namespace
