/*
 * Copies a run of bytes, choosing between memcpy and an AVX2 loop by where the two addresses lie
 * relative to each other modulo 4096. Builds for processors other than x86 get a plain memcpy.
 */
#include "VQUSBAudioByteCopy.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

bool HasAVX2() {
  // The processor is asked once; the static keeps the answer for later copies.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Four vectors a step; the last bytes go through memcpy, which moves runs
// this short without the string move.
__attribute__((target("avx2"))) void CopyAVX2(unsigned char* outTo, const unsigned char* inFrom,
                                              size_t inBytes) {
  size_t i = 0;
  // With 300 bytes the loop runs at 0 and 128 and stops at 256, leaving 44 for memcpy. Below 128
  // bytes memcpy moves everything.
  for (; i + 128 <= inBytes; i += 128) {
    // Unaligned loads and stores, as neither pointer is promised to sit on a 32-byte boundary.
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inFrom + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inFrom + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inFrom + i + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inFrom + i + 96));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outTo + i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outTo + i + 32), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outTo + i + 64), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outTo + i + 96), d);
  }
  std::memcpy(outTo + i, inFrom + i, inBytes - i);
}

}  // namespace

void VQUSBAudioByteCopy::Copy(void* outTo, const void* inFrom, size_t inBytes) {
  // A window that does not wrap leaves the second part empty.
  if (inBytes == 0) return;
  constexpr uintptr_t kPage = 4096;
  constexpr uintptr_t kNear = 64;
  // The unsigned subtraction may wrap, which does no harm as 4096 is a power of two: a destination
  // 8208 bytes past the source gives 16, one 16 bytes before it gives 4080.
  const uintptr_t distance =
      (reinterpret_cast<uintptr_t>(outTo) - reinterpret_cast<uintptr_t>(inFrom)) % kPage;
  // Distance 0 stays with memcpy, as does 64 or more; the processor is asked about only when the
  // distance calls for vectors.
  if (distance != 0 && distance < kNear && HasAVX2()) {
    CopyAVX2(static_cast<unsigned char*>(outTo), static_cast<const unsigned char*>(inFrom),
             inBytes);
  } else {
    std::memcpy(outTo, inFrom, inBytes);
  }
}

#else

void VQUSBAudioByteCopy::Copy(void* outTo, const void* inFrom, size_t inBytes) {
  std::memcpy(outTo, inFrom, inBytes);
}

#endif
