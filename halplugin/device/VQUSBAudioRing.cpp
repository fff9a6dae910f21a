#include "VQUSBAudioRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
  const SInt64 time = SInt64(std::floor(inSampleTime));
  const SInt64 frames = mFrames;
  return UInt32(((time % frames) + frames) % frames);
}

bool VQUSBAudioRing::Fits(UInt32 inStart, UInt32 inFrameCount) const {
  return mBytes && inStart < mFrames && inFrameCount <= mFrames;
}

bool VQUSBAudioRing::ReadFrames(UInt32 inStart, UInt32 inFrameCount, void* outBuffer) const {
  if (!Fits(inStart, inFrameCount) || !outBuffer) return false;
  const UInt32 first = std::min(inFrameCount, mFrames - inStart);
  auto* out = static_cast<UInt8*>(outBuffer);
  std::memcpy(out, mBytes + size_t{inStart} * mFrameBytes, size_t{first} * mFrameBytes);
  std::memcpy(out + size_t{first} * mFrameBytes, mBytes,
              size_t{inFrameCount - first} * mFrameBytes);
  return true;
}

bool VQUSBAudioRing::WriteFrames(UInt32 inStart, UInt32 inFrameCount, const void* inBuffer) {
  if (!Fits(inStart, inFrameCount) || !inBuffer) return false;
  const UInt32 first = std::min(inFrameCount, mFrames - inStart);
  const UInt32 rest = inFrameCount - first;
  const auto* in = static_cast<const UInt8*>(inBuffer);
  UInt8* end = mBytes + size_t{mFrames} * mFrameBytes;
  const size_t offset = size_t{inStart} * mFrameBytes;
  std::memcpy(mBytes + offset, in, size_t{first} * mFrameBytes);
  if (offset < mExtensionBytes) {
    std::memcpy(end + offset, mBytes + offset,
                std::min(size_t{first} * mFrameBytes, mExtensionBytes - offset));
  }
  std::memcpy(mBytes, in + size_t{first} * mFrameBytes, size_t{rest} * mFrameBytes);
  if (mExtensionBytes != 0) {
    std::memcpy(end, mBytes, std::min(size_t{rest} * mFrameBytes, size_t{mExtensionBytes}));
  }
  return true;
}

bool VQUSBAudioRing::ReadSlices(UInt32 inStart, UInt32 inFrameCount, UInt32 inSliceOffset,
                                UInt32 inSliceBytes, void* outBuffer) const {
  if (!Fits(inStart, inFrameCount) || !outBuffer ||
      UInt64{inSliceOffset} + inSliceBytes > mFrameBytes) {
    return false;
  }
  auto* out = static_cast<UInt8*>(outBuffer);
  UInt32 index = inStart;
  for (UInt32 i = 0; i < inFrameCount; ++i) {
    std::memcpy(out + size_t{i} * inSliceBytes,
                mBytes + size_t{index} * mFrameBytes + inSliceOffset, inSliceBytes);
    if (++index == mFrames) index = 0;
  }
  return true;
}

bool VQUSBAudioRing::WriteSlices(UInt32 inStart, UInt32 inFrameCount, UInt32 inSliceOffset,
                                 UInt32 inSliceBytes, const void* inBuffer) {
  if (!Fits(inStart, inFrameCount) || !inBuffer ||
      UInt64{inSliceOffset} + inSliceBytes > mFrameBytes) {
    return false;
  }
  const auto* in = static_cast<const UInt8*>(inBuffer);
  UInt8* end = mBytes + size_t{mFrames} * mFrameBytes;
  const UInt32 mirroredFrames = mExtensionBytes / mFrameBytes;
  UInt32 index = inStart;
  for (UInt32 i = 0; i < inFrameCount; ++i) {
    const size_t at = size_t{index} * mFrameBytes + inSliceOffset;
    std::memcpy(mBytes + at, in + size_t{i} * inSliceBytes, inSliceBytes);
    if (index < mirroredFrames) std::memcpy(end + at, in + size_t{i} * inSliceBytes, inSliceBytes);
    if (++index == mFrames) index = 0;
  }
  return true;
}
