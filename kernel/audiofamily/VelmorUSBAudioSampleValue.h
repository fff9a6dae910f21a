#pragma once
// One sample between the audio family's float and the device's little-endian
// integer of 8, 16, 24 or 32 bits, for the conversions' own use.

#include <libkern/OSTypes.h>

#include <bit>

// The typed stores and loads below take the host for little endian.
static_assert(std::endian::native == std::endian::little);

namespace VelmorUSBAudioSampleValue {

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
  // Written as a minimum and a maximum so that loops of it vectorise.
  float s = x * W::kScale;
  s = s < W::kUpper ? s : W::kUpper;
  s = s > W::kLower ? s : W::kLower;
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

}  // namespace VelmorUSBAudioSampleValue
