#include "VQUSBAudioRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VQUSBAudioByteCopy.h"

VQUSBAudioRing::VQUSBAudioRing(UInt8* inBytes, UInt32 inFrames, UInt32 inFrameBytes,
                               UInt32 inExtensionBytes)
    : mBytes(inFrames && inFrameBytes ? inBytes : nullptr),
      mFrames(mBytes ? inFrames : 0),
      mFrameBytes(mBytes ? inFrameBytes : 0),
      mExtensionBytes(
          mBytes ? UInt32(std::min<UInt64>(inExtensionBytes, UInt64{inFrames} * inFrameBytes))
                 : 0) {}

UInt32 VQUSBAudioRing::StartFrame(Float64 inSampleTime) const {
  // 2^63 as a double: the first value that no longer fits a signed 64-bit.
  constexpr Float64 kLimit = 9223372036854775808.0;
  if (mFrames == 0 || !std::isfinite(inSampleTime) || inSampleTime >= kLimit ||
      inSampleTime < -kLimit) {
    return 0;
  }
  // The floor without a call into the math library: the cut rounds toward
  // zero, one less for a negative time with a fraction.
  SInt64 whole = SInt64(inSampleTime);
  if (Float64(whole) > inSampleTime) --whole;
  // One division: the remainder of a negative time is negative or 0.
  const SInt64 remainder = whole % SInt64{mFrames};
  return UInt32(remainder < 0 ? remainder + mFrames : remainder);
}

bool VQUSBAudioRing::Fits(UInt32 inStart, UInt32 inFrameCount) const {
  return mBytes && inStart < mFrames && inFrameCount <= mFrames;
}

bool VQUSBAudioRing::ReadFrames(UInt32 inStart, UInt32 inFrameCount, void* outBuffer) const {
  if (!Fits(inStart, inFrameCount) || !outBuffer) return false;
  const UInt32 first = std::min(inFrameCount, mFrames - inStart);
  auto* out = static_cast<UInt8*>(outBuffer);
  VQUSBAudioByteCopy::Copy(out, mBytes + size_t{inStart} * mFrameBytes,
                           size_t{first} * mFrameBytes);
  VQUSBAudioByteCopy::Copy(out + size_t{first} * mFrameBytes, mBytes,
                           size_t{inFrameCount - first} * mFrameBytes);
  return true;
}

bool VQUSBAudioRing::WriteFrames(UInt32 inStart, UInt32 inFrameCount, const void* inBuffer) {
  if (!Fits(inStart, inFrameCount) || !inBuffer) return false;
  const UInt32 first = std::min(inFrameCount, mFrames - inStart);
  const size_t firstBytes = size_t{first} * mFrameBytes;
  const size_t restBytes = size_t{inFrameCount - first} * mFrameBytes;
  const auto* in = static_cast<const UInt8*>(inBuffer);
  UInt8* end = mBytes + size_t{mFrames} * mFrameBytes;
  const size_t offset = size_t{inStart} * mFrameBytes;
  // The mirror is written from the buffer, as the ring is: reading back the
  // bytes just stored would wait for the stores to land.
  VQUSBAudioByteCopy::Copy(mBytes + offset, in, firstBytes);
  if (offset < mExtensionBytes) {
    VQUSBAudioByteCopy::Copy(end + offset, in, std::min(firstBytes, mExtensionBytes - offset));
  }
  VQUSBAudioByteCopy::Copy(mBytes, in + firstBytes, restBytes);
  VQUSBAudioByteCopy::Copy(end, in + firstBytes, std::min(restBytes, size_t{mExtensionBytes}));
  return true;
}

namespace {

// Slices of a size known at compile time copy as plain moves; the common
// sizes (two or four channels of 16 or 32 bits) take that road.
template <size_t kBytes>
void CopyStrided(UInt8* outTo, size_t inToStride, const UInt8* inFrom, size_t inFromStride,
                 UInt32 inCount, size_t) {
  for (UInt32 i = 0; i < inCount; ++i) {
    std::memcpy(outTo, inFrom, kBytes);
    outTo += inToStride;
    inFrom += inFromStride;
  }
}

template <>
void CopyStrided<0>(UInt8* outTo, size_t inToStride, const UInt8* inFrom, size_t inFromStride,
                    UInt32 inCount, size_t inBytes) {
  for (UInt32 i = 0; i < inCount; ++i) {
    std::memcpy(outTo, inFrom, inBytes);
    outTo += inToStride;
    inFrom += inFromStride;
  }
}

using StridedCopy = void (*)(UInt8*, size_t, const UInt8*, size_t, UInt32, size_t);

StridedCopy CopyFor(UInt32 inBytes) {
  switch (inBytes) {
    case 4:
      return CopyStrided<4>;
    case 8:
      return CopyStrided<8>;
    case 16:
      return CopyStrided<16>;
    default:
      return CopyStrided<0>;
  }
}

}  // namespace

bool VQUSBAudioRing::ReadSlices(UInt32 inStart, UInt32 inFrameCount, UInt32 inSliceOffset,
                                UInt32 inSliceBytes, void* outBuffer) const {
  if (!Fits(inStart, inFrameCount) || !outBuffer ||
      UInt64{inSliceOffset} + inSliceBytes > mFrameBytes) {
    return false;
  }
  const StridedCopy copy = CopyFor(inSliceBytes);
  auto* out = static_cast<UInt8*>(outBuffer);
  const UInt32 first = std::min(inFrameCount, mFrames - inStart);
  copy(out, inSliceBytes, mBytes + size_t{inStart} * mFrameBytes + inSliceOffset, mFrameBytes,
       first, inSliceBytes);
  copy(out + size_t{first} * inSliceBytes, inSliceBytes, mBytes + inSliceOffset, mFrameBytes,
       inFrameCount - first, inSliceBytes);
  return true;
}

bool VQUSBAudioRing::WriteSlices(UInt32 inStart, UInt32 inFrameCount, UInt32 inSliceOffset,
                                 UInt32 inSliceBytes, const void* inBuffer) {
  if (!Fits(inStart, inFrameCount) || !inBuffer ||
      UInt64{inSliceOffset} + inSliceBytes > mFrameBytes) {
    return false;
  }
  const StridedCopy copy = CopyFor(inSliceBytes);
  const auto* in = static_cast<const UInt8*>(inBuffer);
  UInt8* end = mBytes + size_t{mFrames} * mFrameBytes;
  const UInt32 mirroredFrames = mExtensionBytes / mFrameBytes;
  const UInt32 first = std::min(inFrameCount, mFrames - inStart);
  const UInt32 rest = inFrameCount - first;
  copy(mBytes + size_t{inStart} * mFrameBytes + inSliceOffset, mFrameBytes, in, inSliceBytes, first,
       inSliceBytes);
  copy(mBytes + inSliceOffset, mFrameBytes, in + size_t{first} * inSliceBytes, inSliceBytes, rest,
       inSliceBytes);
  // The frames below the mirrored count again behind the ring's end.
  if (inStart < mirroredFrames) {
    copy(end + size_t{inStart} * mFrameBytes + inSliceOffset, mFrameBytes, in, inSliceBytes,
         std::min(first, mirroredFrames - inStart), inSliceBytes);
  }
  copy(end + inSliceOffset, mFrameBytes, in + size_t{first} * inSliceBytes, inSliceBytes,
       std::min(rest, mirroredFrames), inSliceBytes);
  return true;
}
