#include "VelmorUSBAudioSampleConversion.h"

#include <algorithm>
#include <cstring>

namespace {

// The scale and the clamp limits per width; 32-bit samples carry 24 bits.
template <UInt32 kWidth>
struct Width {
  static constexpr UInt32 kBytes = kWidth / 8;
  static constexpr UInt32 kValueBits = kWidth == 32 ? 24 : kWidth;
  static constexpr float kScale = static_cast<float>(1u << (kValueBits - 1));
  static constexpr float kUpper = kScale - 1.0f;
  static constexpr float kLower = -kScale;
};

template <UInt32 kWidth>
inline void encodeSample(float x, UInt8* out) {
  using W = Width<kWidth>;
  // NaN compares false, so it becomes 0; the clamp before the truncation
  // gives the limits for everything beyond them, the infinities included.
  const float s = std::clamp((x == x ? x : 0.0f) * W::kScale, W::kLower, W::kUpper);
  const auto value = static_cast<SInt32>(s);
  UInt32 bits = static_cast<UInt32>(value);
  if constexpr (kWidth == 32) bits <<= 8;
  for (UInt32 b = 0; b < W::kBytes; ++b) out[b] = static_cast<UInt8>(bits >> (8 * b));
}

template <UInt32 kWidth>
inline float decodeSample(const UInt8* in) {
  UInt32 bits = 0;
  for (UInt32 b = 0; b < kWidth / 8; ++b) bits |= static_cast<UInt32>(in[b]) << (8 * b);
  bits <<= 32 - kWidth;
  return static_cast<float>(static_cast<SInt32>(bits)) * (1.0f / 2147483648.0f);
}

template <UInt32 kWidth>
void encodeFrames(const float* mix, UInt8* ring, UInt32 frameCount, UInt32 channels,
                  UInt32 ringFrameBytes, float* heldRight) {
  constexpr UInt32 kBytes = kWidth / 8;
  const UInt32 formatBytes = channels * kBytes;
  if (!heldRight && ringFrameBytes == formatBytes) {
    for (UInt32 i = 0; i < frameCount * channels; ++i)
      encodeSample<kWidth>(mix[i], ring + i * kBytes);
    return;
  }
  for (UInt32 f = 0; f < frameCount; ++f) {
    const float* in = mix + f * channels;
    UInt8* out = ring + f * ringFrameBytes;
    for (UInt32 c = 0; c < channels; ++c) {
      const bool delayed = heldRight && c == 1;
      const float x = !delayed ? in[c] : f == 0 ? *heldRight : mix[(f - 1) * channels + 1];
      encodeSample<kWidth>(x, out + c * kBytes);
    }
    if (ringFrameBytes > formatBytes)
      std::memset(out + formatBytes, 0, ringFrameBytes - formatBytes);
  }
  if (heldRight && frameCount > 0) *heldRight = mix[(frameCount - 1) * channels + 1];
}

template <UInt32 kWidth>
void decodeFrames(const UInt8* ring, float* destination, UInt32 frameCount, UInt32 channels,
                  UInt32 ringFrameBytes) {
  constexpr UInt32 kBytes = kWidth / 8;
  if (ringFrameBytes == channels * kBytes) {
    for (UInt32 i = 0; i < frameCount * channels; ++i) {
      destination[i] = decodeSample<kWidth>(ring + i * kBytes);
    }
    return;
  }
  for (UInt32 f = 0; f < frameCount; ++f) {
    for (UInt32 c = 0; c < channels; ++c) {
      destination[f * channels + c] = decodeSample<kWidth>(ring + f * ringFrameBytes + c * kBytes);
    }
  }
}

}  // namespace

bool VelmorUSBAudioSampleConversion::isConvertibleWidth(UInt32 bitWidth) {
  return bitWidth == 8 || bitWidth == 16 || bitWidth == 24 || bitWidth == 32;
}

void VelmorUSBAudioSampleConversion::encode(float x, UInt32 bitWidth, UInt8* sample) {
  switch (bitWidth) {
    case 8:
      return encodeSample<8>(x, sample);
    case 16:
      return encodeSample<16>(x, sample);
    case 24:
      return encodeSample<24>(x, sample);
    case 32:
      return encodeSample<32>(x, sample);
    default:
      return;
  }
}

float VelmorUSBAudioSampleConversion::decode(const UInt8* sample, UInt32 bitWidth) {
  switch (bitWidth) {
    case 8:
      return decodeSample<8>(sample);
    case 16:
      return decodeSample<16>(sample);
    case 24:
      return decodeSample<24>(sample);
    case 32:
      return decodeSample<32>(sample);
    default:
      return 0.0f;
  }
}

void VelmorUSBAudioSampleConversion::floatToInteger(const float* mix, UInt8* ring,
                                                    UInt32 firstFrame, UInt32 frameCount,
                                                    UInt32 channels, UInt32 bitWidth,
                                                    UInt32 ringFrameBytes, float* heldRight) {
  const float* in = mix + static_cast<size_t>(firstFrame) * channels;
  UInt8* out = ring + static_cast<size_t>(firstFrame) * ringFrameBytes;
  if (channels != 2) heldRight = nullptr;
  switch (bitWidth) {
    case 8:
      return encodeFrames<8>(in, out, frameCount, channels, ringFrameBytes, heldRight);
    case 16:
      return encodeFrames<16>(in, out, frameCount, channels, ringFrameBytes, heldRight);
    case 24:
      return encodeFrames<24>(in, out, frameCount, channels, ringFrameBytes, heldRight);
    case 32:
      return encodeFrames<32>(in, out, frameCount, channels, ringFrameBytes, heldRight);
    default:
      return;
  }
}

void VelmorUSBAudioSampleConversion::integerToFloat(const UInt8* ring, float* destination,
                                                    UInt32 firstFrame, UInt32 frameCount,
                                                    UInt32 channels, UInt32 bitWidth,
                                                    UInt32 ringFrameBytes) {
  const UInt8* in = ring + static_cast<size_t>(firstFrame) * ringFrameBytes;
  switch (bitWidth) {
    case 8:
      return decodeFrames<8>(in, destination, frameCount, channels, ringFrameBytes);
    case 16:
      return decodeFrames<16>(in, destination, frameCount, channels, ringFrameBytes);
    case 24:
      return decodeFrames<24>(in, destination, frameCount, channels, ringFrameBytes);
    case 32:
      return decodeFrames<32>(in, destination, frameCount, channels, ringFrameBytes);
    default:
      return;
  }
}

void VelmorUSBAudioSampleConversion::copyFrames(const UInt8* source, UInt32 sourceFrameBytes,
                                                UInt8* destination, UInt32 destinationFrameBytes,
                                                UInt32 frameCount, UInt32 formatFrameBytes) {
  if (sourceFrameBytes == formatFrameBytes && destinationFrameBytes == formatFrameBytes) {
    std::memcpy(destination, source, static_cast<size_t>(frameCount) * formatFrameBytes);
    return;
  }
  for (UInt32 f = 0; f < frameCount; ++f) {
    UInt8* out = destination + static_cast<size_t>(f) * destinationFrameBytes;
    std::memcpy(out, source + static_cast<size_t>(f) * sourceFrameBytes, formatFrameBytes);
    if (destinationFrameBytes > formatFrameBytes) {
      std::memset(out + formatFrameBytes, 0, destinationFrameBytes - formatFrameBytes);
    }
  }
}
