// The copies between the host's buffers and a kernel ring: whole frames and
// channel slices, the wrap at the ring's end, the extension mirror behind
// it, and the inputs that must copy nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "VQUSBAudioRing.h"

namespace {

// The ring is 64 bytes, each holding its own offset, 0 to 63, so an expected value can be worked
// out from its position.
constexpr UInt32 kFrames = 16;
constexpr UInt32 kFrameBytes = 4;
constexpr UInt32 kRingBytes = kFrames * kFrameBytes;

// A ring of bytes 0, 1, 2 … with an extension area of its own.
struct RingMemory {
  // The 8 bytes behind the extension hold 0xEE, a value that neither the ring nor the write test's
  // buffers contain, so a stray write there is noticed.
  explicit RingMemory(UInt32 extension) : bytes(kRingBytes + extension + 8, 0xEE) {
    std::iota(bytes.begin(), bytes.begin() + kRingBytes, UInt8{0});
    for (UInt32 i = 0; i < extension; ++i) bytes[kRingBytes + i] = bytes[i];
    ring = VQUSBAudioRing(bytes.data(), kFrames, kFrameBytes, extension);
  }
  std::vector<UInt8> bytes;
  // Works on the storage of bytes, so that vector must not be resized, and a copied RingMemory
  // would still have its ring on the original's bytes.
  VQUSBAudioRing ring;
};

std::vector<UInt8> Buffer(UInt32 frames, UInt8 first) {
  std::vector<UInt8> buffer(frames * kFrameBytes);
  std::iota(buffer.begin(), buffer.end(), first);
  return buffer;
}

TEST(RingCopyTest, StartFrameIsTheFloorModuloOfTheSampleTime) {
  RingMemory memory(0);
  struct Case {
    Float64 time;
    UInt32 frame;
  };
  // 35 is two rounds of 16 and 3. -16.5 floors to -17 and gives 15, where cutting off the fraction
  // would give -16 and frame 0. Times that are not finite, or too large for a 64-bit integer, give
  // frame 0. The last case is a multiple of 16 plus 7, beyond 32 bits.
  const Case cases[] = {
      {0, 0},
      {5.9, 5},
      {16, 0},
      {35, 3},
      {-1, 15},
      {-16.5, 15},
      {-17, 15},
      {std::numeric_limits<Float64>::quiet_NaN(), 0},
      {std::numeric_limits<Float64>::infinity(), 0},
      {-std::numeric_limits<Float64>::infinity(), 0},
      {1e300, 0},
      {4294967296.0 * 16 + 7, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(memory.ring.StartFrame(c.time), c.frame) << c.time;
  // A ring without frames answers 0; there is nothing to take a remainder by.
  EXPECT_EQ(VQUSBAudioRing().StartFrame(5), 0u);
}

TEST(RingCopyTest, WholeFrameReadsWrapAtTheRingEnd) {
  RingMemory memory(0);
  std::vector<UInt8> buffer(6 * kFrameBytes, 0);
  ASSERT_TRUE(memory.ring.ReadFrames(13, 6, buffer.data()));
  // Frames 13, 14, 15, then 0, 1, 2.
  std::vector<UInt8> expected;
  for (UInt32 frame : {13, 14, 15, 0, 1, 2}) {
    // Gives the bytes 52 to 63 and then 0 to 11.
    for (UInt32 b = 0; b < kFrameBytes; ++b) expected.push_back(UInt8(frame * kFrameBytes + b));
  }
  EXPECT_EQ(buffer, expected);
}

TEST(RingCopyTest, WholeFrameWritesKeepTheExtensionEqualToTheRingStart) {
  struct Case {
    const char* name;
    UInt32 extensionFrames;
    UInt32 start;
    UInt32 frames;
  };
  // With 3 extension frames, a write of frames 2 to 5 reaches the mirror with frame 2 only.
  // Starting at 14, it reaches it after the wrap with frames 0 and 1; from 12 for 10 frames it
  // covers 0 to 5 and so runs past it. The last case writes every frame, and every frame is
  // mirrored.
  const Case cases[] = {
      {"at the start, extension of 3 frames", 3, 0, 5},
      {"inside the extension's reach", 3, 2, 4},
      {"beyond the extension", 3, 6, 4},
      {"wrapping into the extension", 3, 14, 4},
      {"wrapping past the extension", 3, 12, 10},
      {"no extension", 0, 14, 4},
      {"extension as big as the ring", kFrames, 9, kFrames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UInt32 extension = c.extensionFrames * kFrameBytes;
    RingMemory memory(extension);
    // Starts at 0x80 and reaches 0xBF at most, so written bytes differ from the ring's old ones,
    // which end at 0x3F.
    const std::vector<UInt8> buffer = Buffer(c.frames, 0x80);
    ASSERT_TRUE(memory.ring.WriteFrames(c.start, c.frames, buffer.data()));
    for (UInt32 i = 0; i < c.frames; ++i) {
      const UInt32 frame = (c.start + i) % kFrames;
      for (UInt32 b = 0; b < kFrameBytes; ++b) {
        ASSERT_EQ(memory.bytes[frame * kFrameBytes + b], buffer[i * kFrameBytes + b]) << i;
      }
    }
    // Covers the whole extension, including the frames this write did not touch, which must still
    // match.
    for (UInt32 i = 0; i < extension; ++i) {
      ASSERT_EQ(memory.bytes[kRingBytes + i], memory.bytes[i]) << "extension byte " << i;
    }
    // Nothing behind the extension.
    for (UInt32 i = kRingBytes + extension; i < memory.bytes.size(); ++i) {
      ASSERT_EQ(memory.bytes[i], 0xEE);
    }
  }
}

TEST(RingCopyTest, SlicesCopyOnlyTheirChannelsAndMirrorTheirPartOfTheExtension) {
  // The extension mirrors frames 0 and 1, so the write below also has to reach bytes 66, 67, 70
  // and 71, but nothing for frame 15.
  RingMemory memory(2 * kFrameBytes);
  const std::vector<UInt8> out = {0xA0, 0xA1, 0xB0, 0xB1, 0xC0, 0xC1};
  // Bytes 2 and 3 of frames 15, 0 and 1.
  ASSERT_TRUE(memory.ring.WriteSlices(15, 3, 2, 2, out.data()));
  // Byte 61, just before the slice, keeps its old value, and so does byte 4 below. The slices
  // themselves start at byte 62 with 0xA0 and go on after the wrap at byte 2.
  EXPECT_EQ(memory.bytes[15 * 4 + 1], 15 * 4 + 1);
  EXPECT_EQ(memory.bytes[15 * 4 + 2], 0xA0);
  EXPECT_EQ(memory.bytes[0 * 4 + 3], 0xB1);
  EXPECT_EQ(memory.bytes[1 * 4 + 2], 0xC0);
  EXPECT_EQ(memory.bytes[1 * 4 + 0], 4);
  for (UInt32 i = 0; i < 2 * kFrameBytes; ++i)
    EXPECT_EQ(memory.bytes[kRingBytes + i], memory.bytes[i]);
  std::vector<UInt8> in(6, 0);
  ASSERT_TRUE(memory.ring.ReadSlices(15, 3, 2, 2, in.data()));
  EXPECT_EQ(in, out);
}

TEST(RingCopyTest, CopiesThatWouldLeaveTheRingCopyNothing) {
  struct Case {
    const char* name;
    UInt32 start;
    UInt32 frames;
    UInt32 sliceOffset;
    UInt32 sliceBytes;
  };
  // Each case breaks one limit: 17 frames in a ring of 16, start 16 where 15 is the last, and a
  // slice ending at byte 5 of a 4-byte frame. In the last, offset plus size wraps to 1 in 32 bits,
  // so a check on that sum alone would let it through.
  const Case cases[] = {
      {"more frames than the ring", 0, kFrames + 1, 0, 2},
      {"a start beyond the ring", kFrames, 1, 0, 2},
      {"a slice beyond the frame", 0, 2, 3, 2},
      {"a slice offset far beyond", 0, 2, 0xFFFFFFFF, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RingMemory memory(kFrameBytes);
    const std::vector<UInt8> before = memory.bytes;
    // Sized for whole frames, so the same buffer serves the slice calls and the whole-frame calls.
    std::vector<UInt8> buffer(size_t(c.frames) * kFrameBytes, 0x55);
    const std::vector<UInt8> untouched = buffer;
    EXPECT_FALSE(
        memory.ring.WriteSlices(c.start, c.frames, c.sliceOffset, c.sliceBytes, buffer.data()));
    EXPECT_FALSE(
        memory.ring.ReadSlices(c.start, c.frames, c.sliceOffset, c.sliceBytes, buffer.data()));
    // Selects the cases with a bad start or count. The other two are wrong only in their slice, so
    // a whole-frame copy with their start and count would be valid.
    if (c.sliceOffset == 0 && c.sliceBytes == 2) {
      EXPECT_FALSE(memory.ring.WriteFrames(c.start, c.frames, buffer.data()));
      EXPECT_FALSE(memory.ring.ReadFrames(c.start, c.frames, buffer.data()));
    }
    EXPECT_EQ(memory.bytes, before);
    // The refused reads must leave the caller's buffer as it was, not cleared or partly filled.
    EXPECT_EQ(buffer, untouched);
  }
  // An empty ring, a ring of no frames or no frame bytes.
  std::vector<UInt8> bytes(64, 0);
  std::vector<UInt8> buffer(4, 0x55);
  // No memory, no frames and no frame bytes all count as empty, and even a copy of one frame at 0
  // is refused.
  for (VQUSBAudioRing ring : {VQUSBAudioRing(), VQUSBAudioRing(bytes.data(), 0, 4, 0),
                              VQUSBAudioRing(bytes.data(), 16, 0, 0)}) {
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_FALSE(ring.WriteFrames(0, 1, buffer.data()));
    EXPECT_FALSE(ring.ReadFrames(0, 1, buffer.data()));
  }
  EXPECT_EQ(bytes, std::vector<UInt8>(64, 0));
}

}  // namespace
