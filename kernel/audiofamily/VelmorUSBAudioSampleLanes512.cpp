#include "VelmorUSBAudioSampleLanes512.h"

#include "VelmorUSBAudioSampleValue.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

using namespace VelmorUSBAudioSampleValue;

#define VELMOR_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// 24-bit samples fill 48 of a vector's 64 bytes.
constexpr __mmask64 kPacked24 = (__mmask64{1} << 48) - 1;

// Sixteen samples scaled, clamped and truncated as encodeValue does them,
// NaN lanes 0, as 32-bit lanes before the 32-bit width's shift. The upper
// limit is a minimum; the lower one a maximum for 24 and 32 bits, while for
// 8 and 16 bits the saturating packs that follow give it, for everything
// below it, the truncation's overflow value included. The NaN test masks
// the truncation itself: a NaN lane comes out as 0 with no operation of
// its own.
template <UInt32 kWidth>
VELMOR_AVX512 inline __m512i encodeLanes(const float* mix) {
  using W = Width<kWidth>;
  const __m512 x = _mm512_loadu_ps(mix);
  __m512 s = _mm512_min_ps(_mm512_mul_ps(x, _mm512_set1_ps(W::kScale)), _mm512_set1_ps(W::kUpper));
  if constexpr (kWidth >= 24) s = _mm512_max_ps(s, _mm512_set1_ps(W::kLower));
  return _mm512_maskz_cvttps_epi32(_mm512_cmp_ps_mask(x, x, _CMP_ORD_Q), s);
}

// The packs work within each 128-bit lane; the permutations put the groups
// they leave back in order.
VELMOR_AVX512 inline __m512i orderedBytes(__m512i low, __m512i high) {
  return _mm512_permutexvar_epi32(
      _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15),
      _mm512_packs_epi16(low, high));
}

VELMOR_AVX512 inline __m512i orderedBytes(__m512i a, __m512i b, __m512i c, __m512i d) {
  return orderedBytes(_mm512_packs_epi32(a, b), _mm512_packs_epi32(c, d));
}

VELMOR_AVX512 inline __m512i orderedWords(__m512i a, __m512i b) {
  return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                  _mm512_packs_epi32(a, b));
}

// Each lane's low three bytes, in order, in the first 48 bytes.
VELMOR_AVX512 inline __m512i packed24(__m512i values) {
  const __m512i pick = _mm512_set_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 62, 61, 60,
                                       58, 57, 56, 54, 53, 52, 50, 49, 48, 46, 45, 44, 42, 41, 40,
                                       38, 37, 36, 34, 33, 32, 30, 29, 28, 26, 25, 24, 22, 21, 20,
                                       18, 17, 16, 14, 13, 12, 10, 9, 8, 6, 5, 4, 2, 1, 0);
  return _mm512_permutexvar_epi8(pick, values);
}

// 48 bytes of 24-bit samples in the top three bytes of each lane.
VELMOR_AVX512 inline __m512i unpacked24(const UInt8* in) {
  const __m512i place =
      _mm512_set_epi8(47, 46, 45, 0, 44, 43, 42, 0, 41, 40, 39, 0, 38, 37, 36, 0, 35, 34, 33, 0, 32,
                      31, 30, 0, 29, 28, 27, 0, 26, 25, 24, 0, 23, 22, 21, 0, 20, 19, 18, 0, 17, 16,
                      15, 0, 14, 13, 12, 0, 11, 10, 9, 0, 8, 7, 6, 0, 5, 4, 3, 0, 2, 1, 0, 0);
  constexpr __mmask64 kTopBytes = 0xEEEEEEEEEEEEEEEEull;
  return _mm512_maskz_permutexvar_epi8(kTopBytes, place, _mm512_maskz_loadu_epi8(kPacked24, in));
}

// Sixteen samples scaled and truncated with no limits and no NaN test: the
// saturating packs give the 8- and 16-bit limits for every lane the
// truncation holds. A lane it cannot hold (NaN, beyond 2^31 either way)
// comes out as the lowest integer; the callers watch for it and then
// convert the run again with the limits.
VELMOR_AVX512 inline __m512i truncatedLanes(const float* mix, float scale) {
  return _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_loadu_ps(mix), _mm512_set1_ps(scale)));
}

VELMOR_AVX512 inline bool holdsLowest32(__m512i least) {
  return _mm512_cmpeq_epi32_mask(least, _mm512_set1_epi32(INT32_MIN)) != 0;
}

VELMOR_AVX512 inline bool holdsLowest16(__m512i least) {
  return _mm512_cmpeq_epi16_mask(least, _mm512_set1_epi16(INT16_MIN)) != 0;
}

template <UInt32 kWidth>
VELMOR_AVX512 UInt32 encodeLimited(const float* mix, UInt8* ring, UInt32 samples) {
  UInt32 i = 0;
  if constexpr (kWidth == 8) {
    for (; i + 64 <= samples; i += 64) {
      _mm512_storeu_si512(ring + i,
                          orderedBytes(encodeLanes<8>(mix + i), encodeLanes<8>(mix + i + 16),
                                       encodeLanes<8>(mix + i + 32), encodeLanes<8>(mix + i + 48)));
    }
  } else if constexpr (kWidth == 16) {
    for (; i + 32 <= samples; i += 32) {
      _mm512_storeu_si512(ring + i * 2,
                          orderedWords(encodeLanes<16>(mix + i), encodeLanes<16>(mix + i + 16)));
    }
  } else if constexpr (kWidth == 24) {
#pragma GCC unroll 2
    for (; i + 16 <= samples; i += 16) {
      _mm512_mask_storeu_epi8(ring + i * 3, kPacked24, packed24(encodeLanes<24>(mix + i)));
    }
  } else {
#pragma GCC unroll 2
    for (; i + 16 <= samples; i += 16) {
      _mm512_storeu_si512(ring + i * 4, _mm512_slli_epi32(encodeLanes<32>(mix + i), 8));
    }
  }
  return i;
}

// 8 and 16 bits first take the form without limits in their lanes, its
// watch one integer minimum a vector or less, where the limits and the NaN
// test would take two operations a vector; a run in which a lane came out
// as the lowest integer (for 8 bits, a packed word of -32768: also a value
// at or below -256) is converted again with them.
template <UInt32 kWidth>
VELMOR_AVX512 UInt32 encodeRun(const float* mix, UInt8* ring, UInt32 samples) {
  constexpr float kScale = Width<kWidth>::kScale;
  UInt32 i = 0;
  if constexpr (kWidth == 8) {
    __m512i least = _mm512_set1_epi16(INT16_MAX);
    for (; i + 64 <= samples; i += 64) {
      const __m512i low =
          _mm512_packs_epi32(truncatedLanes(mix + i, kScale), truncatedLanes(mix + i + 16, kScale));
      const __m512i high = _mm512_packs_epi32(truncatedLanes(mix + i + 32, kScale),
                                              truncatedLanes(mix + i + 48, kScale));
      least = _mm512_min_epi16(least, _mm512_min_epi16(low, high));
      _mm512_storeu_si512(ring + i, orderedBytes(low, high));
    }
    if (holdsLowest16(least)) return encodeLimited<8>(mix, ring, samples);
  } else if constexpr (kWidth == 16) {
    __m512i least = _mm512_set1_epi32(INT32_MAX);
#pragma GCC unroll 2
    for (; i + 32 <= samples; i += 32) {
      const __m512i a = truncatedLanes(mix + i, kScale);
      const __m512i b = truncatedLanes(mix + i + 16, kScale);
      least = _mm512_min_epi32(least, _mm512_min_epi32(a, b));
      _mm512_storeu_si512(ring + i * 2, orderedWords(a, b));
    }
    if (holdsLowest32(least)) return encodeLimited<16>(mix, ring, samples);
  } else {
    i = encodeLimited<kWidth>(mix, ring, samples);
  }
  return i;
}

template <UInt32 kWidth>
VELMOR_AVX512 UInt32 decodeRun(const UInt8* ring, float* destination, UInt32 samples) {
  const __m512 scale = _mm512_set1_ps(1.0f / 2147483648.0f);
  UInt32 i = 0;
#pragma GCC unroll 2
  for (; i + 16 <= samples; i += 16) {
    const UInt8* in = ring + i * Width<kWidth>::kBytes;
    __m512i values;
    if constexpr (kWidth == 8) {
      values = _mm512_slli_epi32(
          _mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))), 24);
    } else if constexpr (kWidth == 16) {
      values = _mm512_slli_epi32(
          _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in))), 16);
    } else if constexpr (kWidth == 24) {
      values = unpacked24(in);
    } else {
      values = _mm512_loadu_si512(in);
    }
    _mm512_storeu_ps(destination + i, _mm512_mul_ps(_mm512_cvtepi32_ps(values), scale));
  }
  return i;
}

}  // namespace

bool VelmorUSBAudioSampleLanes512::runs() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}

UInt32 VelmorUSBAudioSampleLanes512::encode(const float* mix, UInt8* ring, UInt32 samples,
                                            UInt32 bitWidth) {
  switch (bitWidth) {
    case 8:
      return encodeRun<8>(mix, ring, samples);
    case 16:
      return encodeRun<16>(mix, ring, samples);
    case 24:
      return encodeRun<24>(mix, ring, samples);
    case 32:
      return encodeRun<32>(mix, ring, samples);
    default:
      return 0;
  }
}

UInt32 VelmorUSBAudioSampleLanes512::decode(const UInt8* ring, float* destination, UInt32 samples,
                                            UInt32 bitWidth) {
  switch (bitWidth) {
    case 8:
      return decodeRun<8>(ring, destination, samples);
    case 16:
      return decodeRun<16>(ring, destination, samples);
    case 24:
      return decodeRun<24>(ring, destination, samples);
    case 32:
      return decodeRun<32>(ring, destination, samples);
    default:
      return 0;
  }
}

#else

bool VelmorUSBAudioSampleLanes512::runs() {
  return false;
}

UInt32 VelmorUSBAudioSampleLanes512::encode(const float*, UInt8*, UInt32, UInt32) {
  return 0;
}

UInt32 VelmorUSBAudioSampleLanes512::decode(const UInt8*, float*, UInt32, UInt32) {
  return 0;
}

#endif
