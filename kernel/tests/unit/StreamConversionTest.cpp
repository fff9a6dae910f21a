// A stream's conversions: the extension mirror, formats that are not mixed,
// wider ring frames and the left channel's delay on input.
#include <gtest/gtest.h>

#include <vector>

#include "VelmorUSBAudioStreamConversion.h"

namespace {

using Bytes = std::vector<UInt8>;
using Ring = VelmorUSBAudioStreamConversion::Ring;

// The fields are filled by position, so their order must match IOAudioStreamFormat. The two 16s
// are the bit depth and the bit width. The mixable flag decides whether the conversions below
// treat the client's data as floats or as bytes already in the format.
IOAudioStreamFormat format16(UInt32 channels, bool mixable) {
  return IOAudioStreamFormat{channels,
                             kIOAudioStreamSampleFormatLinearPCM,
                             kIOAudioStreamNumericRepresentationSignedInt,
                             16,
                             16,
                             kIOAudioStreamAlignmentLowByte,
                             kIOAudioStreamByteOrderLittleEndian,
                             static_cast<UInt8>(mixable),
                             0};
}

// Eight stereo 16-bit frames and 16 bytes of extension behind them.
constexpr UInt32 kFrames = 8;
// Two channels of two bytes each, which makes the ring 32 bytes long.
constexpr UInt32 kFrameBytes = 4;
constexpr UInt32 kRingBytes = kFrames * kFrameBytes;

TEST(StreamConversion, ClipRepeatsTheRingStartInTheExtensionAndEraseClearsIt) {
  Bytes buffer(kRingBytes + 16, 0xEE);
  const Ring ring{buffer.data(), kRingBytes, kFrameBytes};
  VelmorUSBAudioOutputExtension extension;
  extension.reset(16);
  // The list must come first, because its overshoot of 24 + 24 - 32 = 16 bytes sets how much of
  // the ring start later writes repeat.
  extension.listSubmitted(buffer.data(), kRingBytes, 24, 24);  // 16 bytes past the end
  std::vector<float> mix(kFrames * 2);
  // Each sample differs from the others, so a misplaced frame shows. The largest is 16/64, well
  // inside the range, and nothing is clamped.
  for (UInt32 i = 0; i < mix.size(); ++i) mix[i] = static_cast<float>(i + 1) / 64.0f;
  // Frames 1 to 4 cover ring bytes 4 to 19. The extension repeats bytes 0 to 15, so frame 4 has no
  // copy there. Frame 1 starts at mix[2], which is 3/64, or 1536 at 16 bits: 0x0600.
  VelmorUSBAudioStreamConversion::clipOutput(mix.data(), ring, 1, 4, format16(2, true), &extension,
                                             nullptr);
  EXPECT_EQ(Bytes(buffer.begin() + kRingBytes + 4, buffer.begin() + kRingBytes + 16),
            Bytes(buffer.begin() + 4, buffer.begin() + 16))
      << "frames 1 to 3 lie in the extension's 16 bytes";
  EXPECT_EQ(Bytes(buffer.begin() + 4, buffer.begin() + 6), (Bytes{0x00, 0x06}));  // 3/64
  // Frames 2 to 7 are ring bytes 8 to 31, of which bytes 8 to 15 have a copy to clear.
  VelmorUSBAudioStreamConversion::eraseExtension(ring, 2, 6, extension);
  EXPECT_EQ(Bytes(buffer.begin() + kRingBytes + 8, buffer.begin() + kRingBytes + 16), Bytes(8, 0));
  EXPECT_EQ(buffer[kRingBytes + 5], 0x06) << "frame 1 was not erased";
}

TEST(StreamConversion, AFormatNotMixedIsCopiedFromTheBufferStartIntoWiderRingFrames) {
  Bytes buffer(4 * 6, 0xAA);  // four frames of three 16-bit channels
  const Ring ring{buffer.data(), 24, 6};
  const Bytes client{1, 2, 3, 4, 5, 6, 7, 8};
  // Client data that is not mixed is read from its first byte whatever the starting frame, whereas
  // a mix buffer is indexed by that frame. Here client byte 0 goes to ring byte 12, the start of
  // frame 2, and the third channel is zeroed.
  VelmorUSBAudioStreamConversion::clipOutput(client.data(), ring, 2, 2, format16(2, false), nullptr,
                                             nullptr);
  EXPECT_EQ(Bytes(buffer.begin() + 12, buffer.end()), (Bytes{1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0}));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 12), Bytes(12, 0xAA));
  Bytes back(8, 0);
  VelmorUSBAudioStreamConversion::convertInput(ring, back.data(), 2, 2, format16(2, false), false);
  EXPECT_EQ(back, client);
}

TEST(StreamConversion, FramesBeyondTheRingAreLeftAlone) {
  Bytes buffer(kRingBytes, 0xAA);
  const Ring ring{buffer.data(), kRingBytes, kFrameBytes};
  const std::vector<float> mix(kFrames * 2 + 4, 0.5f);
  // Frames 6 to 9 run past the 8 in the ring. The whole call is dropped, including frames 6 and 7,
  // which would have fitted. The mix buffer holds 10 frames, so the range is invalid for the ring
  // alone.
  VelmorUSBAudioStreamConversion::clipOutput(mix.data(), ring, 6, 4, format16(2, true), nullptr,
                                             nullptr);
  EXPECT_EQ(buffer, Bytes(kRingBytes, 0xAA));
}

// Ring frame k holds (k + 1, -(k + 1)) in 1/256ths.
Bytes stereoRamp() {
  Bytes ring;
  for (UInt32 k = 0; k < kFrames; ++k) {
    for (SInt32 value : {static_cast<SInt32>(k + 1), -static_cast<SInt32>(k + 1)}) {
      // One 256th of full scale is 32768 / 256 = 128. Frame 0 therefore holds 128 and -128, stored
      // as 80 00 and 80 FF.
      const auto sample = static_cast<UInt16>(value * 128);
      ring.push_back(static_cast<UInt8>(sample));
      ring.push_back(static_cast<UInt8>(sample >> 8));
    }
  }
  return ring;
}

struct DelayCase {
  const char* name;
  UInt32 first;
  // For a run that starts at frame 0 this is the ring's last frame, since the frame before the
  // start lies at the other end.
  UInt32 previousFrame;  // whose left value comes first
};

class LeftDelayTest : public testing::TestWithParam<DelayCase> {};

TEST_P(LeftDelayTest, TheLeftChannelComesOneFrameLate) {
  const DelayCase& c = GetParam();
  Bytes bytes = stereoRamp();
  const Ring ring{bytes.data(), kRingBytes, kFrameBytes};
  float mixed[6] = {};
  // With the delay on, each left value comes from one ring frame earlier. Starting at frame 3, the
  // left values are those of frames 2, 3 and 4, or 3/256, 4/256 and 5/256, while the right ones
  // still begin with frame 3.
  VelmorUSBAudioStreamConversion::convertInput(ring, mixed, c.first, 3, format16(2, true), true);
  const auto left = [](UInt32 frame) { return static_cast<float>(frame + 1) / 256.0f; };
  EXPECT_EQ(mixed[0], left(c.previousFrame));
  EXPECT_EQ(mixed[2], left(c.first));
  EXPECT_EQ(mixed[4], left(c.first + 1));
  EXPECT_EQ(mixed[1], -left(c.first)) << "the right channel is not delayed";
  Bytes raw(12, 0);
  // The delay applies to bytes that are not mixed as well, so the first two bytes out are the
  // previous frame's left sample.
  VelmorUSBAudioStreamConversion::convertInput(ring, raw.data(), c.first, 3, format16(2, false),
                                               true);
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 2),
            Bytes(bytes.begin() + c.previousFrame * 4, bytes.begin() + c.previousFrame * 4 + 2));
  EXPECT_EQ(Bytes(raw.begin() + 4, raw.begin() + 6),
            Bytes(bytes.begin() + c.first * 4, bytes.begin() + c.first * 4 + 2));
}

// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, LeftDelayTest,
                         testing::Values(DelayCase{"FromTheRingStart", 0, kFrames - 1},
                                         DelayCase{"InsideTheRing", 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
