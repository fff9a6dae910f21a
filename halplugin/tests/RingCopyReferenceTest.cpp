// The ring's copies against the same copies written out frame by frame, the
// wrap and the extension mirror as plain index arithmetic, over a table of
// ring shapes, starts, lengths and slices; and the start frame against the
// floor modulo written with two remainders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VQUSBAudioRing.h"

namespace {

using Bytes = std::vector<UInt8>;

struct Shape {
  UInt32 frames;
  UInt32 frameBytes;
  UInt32 extensionBytes;
};

// The extensions cover the cases that matter: none, whole frames (12 bytes are 3 frames of 4), a
// broken frame (14 is 3 frames and 2 bytes, 50 is 2 frames of 24 and 2 bytes) and the size of the
// ring itself (64, 168 and 8). The ring of one frame wraps onto itself at once.
const Shape kShapes[] = {{16, 4, 0},  {16, 4, 12},  {16, 4, 14}, {16, 4, 64},
                         {7, 24, 50}, {7, 24, 168}, {1, 8, 8},   {33, 32, 96}};

// A ring with its extension and a guard behind it, in a recognisable
// pattern that keeps the extension equal to the ring's start.
Bytes Memory(const Shape& shape) {
  const UInt32 ringBytes = shape.frames * shape.frameBytes;
  // The last 16 bytes stay 0xEE as the guard. The tests compare the whole vector, so a write past
  // the extension shows up there.
  Bytes bytes(ringBytes + shape.extensionBytes + 16, 0xEE);
  // An odd step goes through all 256 byte values before it repeats, so a copy from a nearby wrong
  // offset does not match by chance.
  for (UInt32 i = 0; i < ringBytes; ++i) bytes[i] = UInt8(i * 7 + 3);
  for (UInt32 i = 0; i < shape.extensionBytes; ++i) bytes[ringBytes + i] = bytes[i];
  return bytes;
}

Bytes Pattern(size_t size, UInt8 seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = UInt8(seed + i * 13);
  return bytes;
}

// Frame by frame: ring index start + i, less the ring frames once it
// reaches them; output frames below the extension's whole frames go behind
// the ring's end too, and whole frames write every extension byte they
// cover.
void WriteStraightforward(const Shape& shape, Bytes& memory, UInt32 start, UInt32 count,
                          UInt32 sliceOffset, UInt32 sliceBytes, const Bytes& buffer,
                          bool wholeFrames) {
  const UInt32 ringBytes = shape.frames * shape.frameBytes;
  for (UInt32 i = 0; i < count; ++i) {
    UInt32 index = start + i;
    // One subtraction is enough because start is below the ring's frames and count is at most that
    // number, so the index stays below twice the frames.
    if (index >= shape.frames) index -= shape.frames;
    for (UInt32 b = 0; b < sliceBytes; ++b) {
      const UInt32 at = index * shape.frameBytes + sliceOffset + b;
      memory[at] = buffer[i * sliceBytes + b];
      // The two kinds of write differ only for a broken last frame. With 4-byte frames and an
      // extension of 14, a whole write of frame 3 covers bytes 12 to 15 and mirrors 12 and 13. A
      // slice write of frame 3 mirrors nothing, since 14 / 4 is 3 and only frames 0 to 2 count.
      const bool mirrored =
          wholeFrames ? at < shape.extensionBytes : index < shape.extensionBytes / shape.frameBytes;
      if (mirrored) memory[ringBytes + at] = buffer[i * sliceBytes + b];
    }
  }
}

// Reads from the ring's own frames only and never from the extension, so the result does not
// depend on the mirror.
Bytes ReadStraightforward(const Shape& shape, const Bytes& memory, UInt32 start, UInt32 count,
                          UInt32 sliceOffset, UInt32 sliceBytes) {
  Bytes buffer;
  for (UInt32 i = 0; i < count; ++i) {
    UInt32 index = start + i;
    if (index >= shape.frames) index -= shape.frames;
    for (UInt32 b = 0; b < sliceBytes; ++b) {
      buffer.push_back(memory[index * shape.frameBytes + sliceOffset + b]);
    }
  }
  return buffer;
}

struct Slice {
  UInt32 offset;
  UInt32 bytes;
};

std::vector<Slice> Slices(const Shape& shape) {
  std::vector<Slice> slices = {{0, shape.frameBytes}, {0, 1}, {shape.frameBytes - 1, 1}};
  for (UInt32 bytes : {4u, 8u, 16u}) {
    // The first line places the slice at the frame's end, the second at its start. Frames of 4
    // bytes give {0,4}, {0,1}, {3,1} and {0,4} again; frames of 24 add {20,4}, {0,4}, {16,8},
    // {0,8}, {8,16} and {0,16} to the first three.
    if (bytes <= shape.frameBytes) slices.push_back({shape.frameBytes - bytes, bytes});
    if (bytes < shape.frameBytes) slices.push_back({0, bytes});
  }
  return slices;
}

// Runs every start with every length from one frame to the full ring. The assertions are fatal, so
// the test ends at the first mismatch and the trace names that one combination.
TEST(RingCopyReferenceTest, CopiesMatchTheFrameByFrameForm) {
  for (const Shape& shape : kShapes) {
    for (UInt32 start = 0; start < shape.frames; ++start) {
      for (UInt32 count = 1; count <= shape.frames; ++count) {
        for (const Slice& slice : Slices(shape)) {
          SCOPED_TRACE(testing::Message()
                       << shape.frames << " frames of " << shape.frameBytes << " bytes, extension "
                       << shape.extensionBytes << ", start " << start << ", " << count
                       << " frames, slice " << slice.offset << "+" << slice.bytes);
          // Picks the ring's method and the reference's mirror rule together; they must agree,
          // because the two kinds of write treat a broken extension frame differently.
          const bool whole = slice.offset == 0 && slice.bytes == shape.frameBytes;
          const Bytes buffer = Pattern(size_t{count} * slice.bytes, UInt8(start + count));
          Bytes memory = Memory(shape);
          // Copied before the ring writes, so both sides start from the same bytes. The ring works
          // on memory's own storage, which must not be resized while the ring is in use.
          Bytes expected = memory;
          VQUSBAudioRing ring(memory.data(), shape.frames, shape.frameBytes, shape.extensionBytes);
          ASSERT_TRUE(
              whole ? ring.WriteFrames(start, count, buffer.data())
                    : ring.WriteSlices(start, count, slice.offset, slice.bytes, buffer.data()));
          WriteStraightforward(shape, expected, start, count, slice.offset, slice.bytes, buffer,
                               whole);
          // Compares everything: the written bytes, those that had to stay, the extension and the
          // guard.
          ASSERT_EQ(memory, expected);

          Bytes read(buffer.size(), 0x11);
          ASSERT_TRUE(whole
                          ? ring.ReadFrames(start, count, read.data())
                          : ring.ReadSlices(start, count, slice.offset, slice.bytes, read.data()));
          ASSERT_EQ(read,
                    ReadStraightforward(shape, memory, start, count, slice.offset, slice.bytes));
        }
      }
    }
  }
}

TEST(RingCopyReferenceTest, StartFrameMatchesTheFloorModuloWithTwoRemainders) {
  // The table stays within the range of SInt64, from -2^63 to the largest Float64 below 2^63,
  // because the cast below is undefined outside it. The smallest negative number floors to -1 and
  // so gives the last frame, while the smallest positive one gives 0.
  const Float64 times[] = {0,
                           0.5,
                           -0.5,
                           -0.0,
                           1,
                           -1,
                           6,
                           -6,
                           7,
                           -7,
                           13.999,
                           -13.999,
                           19199,
                           19200,
                           -19200,
                           -19201,
                           4294967295.0,
                           4294967296.0,
                           -4294967296.0,
                           1e15 + 3,
                           -1e15 - 3,
                           9223372036854774784.0,
                           -9223372036854775808.0,
                           std::numeric_limits<Float64>::denorm_min(),
                           -std::numeric_limits<Float64>::denorm_min()};
  for (UInt32 frames : {1u, 7u, 16u, 19200u, 0xFFFFFFFFu}) {
    UInt8 byte = 0;
    // A single byte stands behind as many as 4294967295 frames, so this ring is only good for
    // StartFrame and must not be copied through.
    const VQUSBAudioRing ring(&byte, frames, 1, 0);
    for (Float64 time : times) {
      const SInt64 whole = SInt64(std::floor(time));
      // The first remainder keeps the sign of the time; adding the frames makes it positive and
      // the second remainder brings it back in range. In 7 frames, -1 gives -1, then 6, then 6; -7
      // gives 0, then 7, then 0.
      const SInt64 expected = ((whole % SInt64{frames}) + frames) % frames;
      EXPECT_EQ(ring.StartFrame(time), UInt32(expected)) << time << " in " << frames;
    }
  }
}

}  // namespace
