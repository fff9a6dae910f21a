#include "VelmorUSBAudioSampleConversion.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

// The typed stores and loads below take the host for little endian.
static_assert(std::endian::native == std::endian::little);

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

// The value's integer type for widths the host stores in one piece, as an
// unaligned type that may alias the ring's bytes.
template <UInt32 kWidth>
struct Stored;
template <>
struct Stored<8> {
  typedef SInt8 Type;
};
template <>
struct Stored<16> {
  typedef SInt16 __attribute__((aligned(1), may_alias)) Type;
};
template <>
struct Stored<32> {
  typedef SInt32 __attribute__((aligned(1), may_alias)) Type;
};

// The sample as the integer the ring holds (32-bit: the 24-bit value in the
// top three bytes).
template <UInt32 kWidth>
inline SInt32 encodeValue(float x) {
  using W = Width<kWidth>;
  // NaN compares false, so it becomes 0; the clamp before the truncation
  // gives the limits for everything beyond them, the infinities included.
  float s = x * W::kScale;
  s = s > W::kUpper ? W::kUpper : s;
  s = s < W::kLower ? W::kLower : s;
  s = x == x ? s : 0.0f;
  const auto value = static_cast<SInt32>(s);
  return kWidth == 32 ? static_cast<SInt32>(static_cast<UInt32>(value) << 8) : value;
}

template <UInt32 kWidth>
inline void encodeSample(float x, UInt8* out) {
  const SInt32 value = encodeValue<kWidth>(x);
  if constexpr (kWidth == 24) {
    const auto bits = static_cast<UInt32>(value);
    out[0] = static_cast<UInt8>(bits);
    out[1] = static_cast<UInt8>(bits >> 8);
    out[2] = static_cast<UInt8>(bits >> 16);
  } else {
    // Little endian: the host's own order.
    *reinterpret_cast<typename Stored<kWidth>::Type*>(out) =
        static_cast<typename Stored<kWidth>::Type>(value);
  }
}

template <UInt32 kWidth>
inline float decodeSample(const UInt8* in) {
  SInt32 value;
  if constexpr (kWidth == 24) {
    value =
        static_cast<SInt32>((static_cast<UInt32>(in[0]) << 8) | (static_cast<UInt32>(in[1]) << 16) |
                            (static_cast<UInt32>(in[2]) << 24));
  } else {
    const auto stored = *reinterpret_cast<const typename Stored<kWidth>::Type*>(in);
    value = static_cast<SInt32>(static_cast<UInt32>(stored) << (32 - kWidth));
  }
  return static_cast<float>(value) * (1.0f / 2147483648.0f);
}

// Packed runs; the buffers never overlap, which lets the loops vectorise.
// Whole-sample widths go through the ring as arrays of their integer type:
// the ring is the driver's own untyped allocation and a packed run's start
// is a multiple of the sample size.
template <UInt32 kWidth>
void encodeRun(const float* __restrict mix, UInt8* __restrict ring, UInt32 samples) {
  if constexpr (kWidth == 24) {
    for (UInt32 i = 0; i < samples; ++i) encodeSample<24>(mix[i], ring + i * 3);
  } else {
    using Value =
        std::conditional_t<kWidth == 8, SInt8, std::conditional_t<kWidth == 16, SInt16, SInt32>>;
    auto* __restrict out = reinterpret_cast<Value*>(ring);
    for (UInt32 i = 0; i < samples; ++i) out[i] = static_cast<Value>(encodeValue<kWidth>(mix[i]));
  }
}

template <UInt32 kWidth>
void decodeRun(const UInt8* __restrict ring, float* __restrict destination, UInt32 samples) {
  if constexpr (kWidth == 24) {
    for (UInt32 i = 0; i < samples; ++i) destination[i] = decodeSample<24>(ring + i * 3);
  } else {
    using Value =
        std::conditional_t<kWidth == 8, SInt8, std::conditional_t<kWidth == 16, SInt16, SInt32>>;
    const auto* __restrict in = reinterpret_cast<const Value*>(ring);
    for (UInt32 i = 0; i < samples; ++i) {
      const auto value = static_cast<SInt32>(static_cast<UInt32>(in[i]) << (32 - kWidth));
      destination[i] = static_cast<float>(value) * (1.0f / 2147483648.0f);
    }
  }
}

template <UInt32 kWidth>
void encodeFrames(const float* mix, UInt8* ring, UInt32 frameCount, UInt32 channels,
                  UInt32 ringFrameBytes, float* heldRight) {
  constexpr UInt32 kBytes = kWidth / 8;
  const UInt32 formatBytes = channels * kBytes;
  if (!heldRight && ringFrameBytes == formatBytes) {
    encodeRun<kWidth>(mix, ring, frameCount * channels);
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
    decodeRun<kWidth>(ring, destination, frameCount * channels);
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
