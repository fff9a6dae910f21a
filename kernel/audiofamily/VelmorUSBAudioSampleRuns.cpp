#include "VelmorUSBAudioSampleRuns.h"

#include <cstdint>
#include <type_traits>

#include "VelmorUSBAudioSampleLanes512.h"
#include "VelmorUSBAudioSampleValue.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMOR_SAMPLE_RUNS_AVX2 1
#endif

namespace {

using namespace VelmorUSBAudioSampleValue;

template <UInt32 kWidth>
using Value =
    std::conditional_t<kWidth == 8, SInt8, std::conditional_t<kWidth == 16, SInt16, SInt32>>;

// Samples [first, samples) one at a time. Whole-sample widths go through the
// ring as arrays of their integer type: the ring is the driver's own untyped
// allocation and a packed run's start is a multiple of the sample size.
template <UInt32 kWidth>
void encodeRest(const float* __restrict mix, UInt8* __restrict ring, UInt32 first, UInt32 samples) {
  if constexpr (kWidth == 24) {
    for (UInt32 i = first; i < samples; ++i) encodeSample<24>(mix[i], ring + i * 3);
  } else {
    auto* __restrict out = reinterpret_cast<Value<kWidth>*>(ring);
    for (UInt32 i = first; i < samples; ++i) {
      out[i] = static_cast<Value<kWidth>>(encodeValue<kWidth>(mix[i]));
    }
  }
}

template <UInt32 kWidth>
void decodeRest(const UInt8* __restrict ring, float* __restrict destination, UInt32 first,
                UInt32 samples) {
  for (UInt32 i = first; i < samples; ++i) {
    destination[i] = decodeSample<kWidth>(ring + i * Width<kWidth>::kBytes);
  }
}

#ifdef VELMOR_SAMPLE_RUNS_AVX2

#define VELMOR_AVX2 __attribute__((target("avx2")))

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Eight samples scaled, clamped and truncated as encodeValue does them, as
// 32-bit lanes before the 32-bit width's shift. For 8 and 16 bits the lower
// limit is left to the saturating packs that follow: they give the same
// value for everything below it, the integer conversion's overflow value
// included.
template <UInt32 kWidth>
VELMOR_AVX2 inline __m256i encodeLanes(const float* mix) {
  using W = Width<kWidth>;
  const __m256 x = _mm256_loadu_ps(mix);
  __m256 s = _mm256_min_ps(_mm256_mul_ps(x, _mm256_set1_ps(W::kScale)), _mm256_set1_ps(W::kUpper));
  if constexpr (kWidth >= 24) s = _mm256_max_ps(s, _mm256_set1_ps(W::kLower));
  s = _mm256_and_ps(s, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
  return _mm256_cvttps_epi32(s);
}

// Eight samples scaled and truncated with no limits and no NaN test: for
// every lane the truncation holds, the saturating packs (8 and 16 bits) or
// an integer clamp (32 bits) give the limits. A lane it cannot hold
// (NaN, beyond 2^31 either way) comes out as the lowest integer; the callers
// watch for it and then convert the run again in full.
template <UInt32 kWidth>
VELMOR_AVX2 inline __m256i truncatedLanes(const float* mix) {
  return _mm256_cvttps_epi32(
      _mm256_mul_ps(_mm256_loadu_ps(mix), _mm256_set1_ps(Width<kWidth>::kScale)));
}

// The packs interleave the 128-bit lanes; the permutation puts the 4-byte
// groups back in order.
VELMOR_AVX2 inline __m256i orderedBytes(__m256i low, __m256i high) {
  return _mm256_permutevar8x32_epi32(_mm256_packs_epi16(low, high),
                                     _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

VELMOR_AVX2 inline bool holdsLowest16(__m256i least) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi16(least, _mm256_set1_epi16(INT16_MIN))) != 0;
}

VELMOR_AVX2 inline bool holdsLowest32(__m256i least) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(least, _mm256_set1_epi32(INT32_MIN))) != 0;
}

// Truncated lanes the truncation held, clamped to the 32-bit width's
// limits: as the limits are integers, the same values as clamping
// before the truncation.
template <UInt32 kWidth>
VELMOR_AVX2 inline __m256i clampedLanes(__m256i values) {
  using W = Width<kWidth>;
  return _mm256_max_epi32(_mm256_min_epi32(values, _mm256_set1_epi32(SInt32(W::kUpper))),
                          _mm256_set1_epi32(SInt32(W::kLower)));
}

// Each returns how many samples it converted; the rest go one at a time.
// The limited forms clamp and test for NaN in every lane; a run takes them
// only where the truncation alone left a lowest value: a packed word of
// -32768 for 8 bits (a value at or below -256 or one the truncation cannot
// hold), a 32-bit lane of the lowest integer for 16 and 32 bits. The watch
// is one minimum a vector, off the multiplier ports that the limits and the
// NaN test would load. The 24-bit form gained nothing from it: its packing
// and stores bound it.
template <UInt32 kWidth>
VELMOR_AVX2 UInt32 encodeLimitedAvx2(const float* mix, UInt8* ring, UInt32 samples) {
  UInt32 i = 0;
  if constexpr (kWidth == 8) {
    for (; i + 32 <= samples; i += 32) {
      const __m256i low = _mm256_packs_epi32(encodeLanes<8>(mix + i), encodeLanes<8>(mix + i + 8));
      const __m256i high =
          _mm256_packs_epi32(encodeLanes<8>(mix + i + 16), encodeLanes<8>(mix + i + 24));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ring + i), orderedBytes(low, high));
    }
  } else if constexpr (kWidth == 16) {
    for (; i + 16 <= samples; i += 16) {
      const __m256i words =
          _mm256_packs_epi32(encodeLanes<16>(mix + i), encodeLanes<16>(mix + i + 8));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ring + i * 2),
                          _mm256_permute4x64_epi64(words, 0xD8));
    }
  } else if constexpr (kWidth == 24) {
    // Each 128-bit lane's four values to their low three bytes, stored as
    // 16 bytes of which the next store overwrites the last 4: the loop
    // stops where the last store would pass the run's end.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (; i + 10 <= samples; i += 8) {
      const __m256i bytes = _mm256_shuffle_epi8(encodeLanes<24>(mix + i), pack);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ring + i * 3), _mm256_castsi256_si128(bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ring + i * 3 + 12),
                       _mm256_extracti128_si256(bytes, 1));
    }
  } else {
    for (; i + 8 <= samples; i += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ring + i * 4),
                          _mm256_slli_epi32(encodeLanes<32>(mix + i), 8));
    }
  }
  return i;
}

template <UInt32 kWidth>
VELMOR_AVX2 UInt32 encodeAvx2(const float* mix, UInt8* ring, UInt32 samples) {
  if constexpr (kWidth == 24) return encodeLimitedAvx2<24>(mix, ring, samples);
  UInt32 i = 0;
  if constexpr (kWidth == 8) {
    __m256i least = _mm256_set1_epi16(INT16_MAX);
#pragma GCC unroll 2
    for (; i + 32 <= samples; i += 32) {
      const __m256i low =
          _mm256_packs_epi32(truncatedLanes<8>(mix + i), truncatedLanes<8>(mix + i + 8));
      const __m256i high =
          _mm256_packs_epi32(truncatedLanes<8>(mix + i + 16), truncatedLanes<8>(mix + i + 24));
      least = _mm256_min_epi16(least, _mm256_min_epi16(low, high));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ring + i), orderedBytes(low, high));
    }
    if (holdsLowest16(least)) return encodeLimitedAvx2<8>(mix, ring, samples);
  } else if constexpr (kWidth == 16) {
    __m256i least = _mm256_set1_epi32(INT32_MAX);
#pragma GCC unroll 4
    for (; i + 16 <= samples; i += 16) {
      const __m256i first = truncatedLanes<16>(mix + i);
      const __m256i second = truncatedLanes<16>(mix + i + 8);
      least = _mm256_min_epi32(least, _mm256_min_epi32(first, second));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ring + i * 2),
                          _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8));
    }
    if (holdsLowest32(least)) return encodeLimitedAvx2<16>(mix, ring, samples);
  } else {
    __m256i least = _mm256_set1_epi32(INT32_MAX);
#pragma GCC unroll 2
    for (; i + 8 <= samples; i += 8) {
      const __m256i values = truncatedLanes<32>(mix + i);
      least = _mm256_min_epi32(least, values);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ring + i * 4),
                          _mm256_slli_epi32(clampedLanes<32>(values), 8));
    }
    if (holdsLowest32(least)) return encodeLimitedAvx2<32>(mix, ring, samples);
  }
  return i;
}

template <UInt32 kWidth>
VELMOR_AVX2 UInt32 decodeAvx2(const UInt8* ring, float* destination, UInt32 samples) {
  const __m256 scale = _mm256_set1_ps(1.0f / 2147483648.0f);
  UInt32 i = 0;
  if constexpr (kWidth == 24) {
    // Two 16-byte loads of which the 12 first bytes each are four samples;
    // the loop stops where the second load would pass the run's end.
    const __m256i place = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                           0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    for (; i + 10 <= samples; i += 8) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring + i * 3));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring + i * 3 + 12));
      const __m256i values =
          _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), place);
      _mm256_storeu_ps(destination + i, _mm256_mul_ps(_mm256_cvtepi32_ps(values), scale));
    }
  } else {
    for (; i + 8 <= samples; i += 8) {
      const UInt8* in = ring + i * Width<kWidth>::kBytes;
      __m256i values;
      if constexpr (kWidth == 8) {
        values = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
      } else if constexpr (kWidth == 16) {
        values = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
      } else {
        values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
      }
      values = _mm256_slli_epi32(values, 32 - kWidth);
      _mm256_storeu_ps(destination + i, _mm256_mul_ps(_mm256_cvtepi32_ps(values), scale));
    }
  }
  return i;
}

#endif

using Form = VelmorUSBAudioSampleRuns::Form;

// How many samples the form's vectors converted; the rest go one at a time.
template <UInt32 kWidth>
UInt32 encodeBulk(const float* mix, UInt8* ring, UInt32 samples, Form form) {
  switch (form) {
    case Form::Lanes16:
      return VelmorUSBAudioSampleLanes512::encode(mix, ring, samples, kWidth);
#ifdef VELMOR_SAMPLE_RUNS_AVX2
    case Form::Lanes8:
      return encodeAvx2<kWidth>(mix, ring, samples);
#endif
    default:
      return 0;
  }
}

template <UInt32 kWidth>
UInt32 decodeBulk(const UInt8* ring, float* destination, UInt32 samples, Form form) {
  switch (form) {
    case Form::Lanes16:
      return VelmorUSBAudioSampleLanes512::decode(ring, destination, samples, kWidth);
#ifdef VELMOR_SAMPLE_RUNS_AVX2
    case Form::Lanes8:
      return decodeAvx2<kWidth>(ring, destination, samples);
#endif
    default:
      return 0;
  }
}

template <UInt32 kWidth>
void encodeRun(const float* mix, UInt8* ring, UInt32 samples, Form form) {
  encodeRest<kWidth>(mix, ring, encodeBulk<kWidth>(mix, ring, samples, form), samples);
}

template <UInt32 kWidth>
void decodeRun(const UInt8* ring, float* destination, UInt32 samples, Form form) {
  decodeRest<kWidth>(ring, destination, decodeBulk<kWidth>(ring, destination, samples, form),
                     samples);
}

}  // namespace

bool VelmorUSBAudioSampleRuns::runs(Form form) {
  switch (form) {
    case Form::Baseline:
      return true;
#ifdef VELMOR_SAMPLE_RUNS_AVX2
    case Form::Lanes8:
      return hasAvx2();
#endif
    case Form::Lanes16:
      return VelmorUSBAudioSampleLanes512::runs();
    default:
      return false;
  }
}

VelmorUSBAudioSampleRuns::Form VelmorUSBAudioSampleRuns::widest() {
  static const Form form = runs(Form::Lanes16)  ? Form::Lanes16
                           : runs(Form::Lanes8) ? Form::Lanes8
                                                : Form::Baseline;
  return form;
}

void VelmorUSBAudioSampleRuns::encode(const float* mix, UInt8* ring, UInt32 samples,
                                      UInt32 bitWidth) {
  encode(mix, ring, samples, bitWidth, widest());
}

void VelmorUSBAudioSampleRuns::decode(const UInt8* ring, float* destination, UInt32 samples,
                                      UInt32 bitWidth) {
  decode(ring, destination, samples, bitWidth, widest());
}

void VelmorUSBAudioSampleRuns::encode(const float* mix, UInt8* ring, UInt32 samples,
                                      UInt32 bitWidth, Form form) {
  if (!runs(form)) form = Form::Baseline;
  switch (bitWidth) {
    case 8:
      return encodeRun<8>(mix, ring, samples, form);
    case 16:
      return encodeRun<16>(mix, ring, samples, form);
    case 24:
      return encodeRun<24>(mix, ring, samples, form);
    case 32:
      return encodeRun<32>(mix, ring, samples, form);
    default:
      return;
  }
}

void VelmorUSBAudioSampleRuns::decode(const UInt8* ring, float* destination, UInt32 samples,
                                      UInt32 bitWidth, Form form) {
  if (!runs(form)) form = Form::Baseline;
  switch (bitWidth) {
    case 8:
      return decodeRun<8>(ring, destination, samples, form);
    case 16:
      return decodeRun<16>(ring, destination, samples, form);
    case 24:
      return decodeRun<24>(ring, destination, samples, form);
    case 32:
      return decodeRun<32>(ring, destination, samples, form);
    default:
      return;
  }
}
