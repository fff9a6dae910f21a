#pragma once
// Byte and bit helpers of the engine.

#include <cstddef>
#include <cstdint>

class CsmdLib {
 public:
  static void MemSet(uint8_t* destination, uint8_t value, size_t n);
  static void MemNcpy(uint8_t* destination, const uint8_t* source, size_t n);
  // Copies n bytes; with compare != 0 answers 1 when any byte differed.
  static int32_t MemCmpCpy(int32_t compare, uint8_t* destination, const uint8_t* source, size_t n);
  // 1 when the n bytes are equal.
  static int32_t MemNcmp(const uint8_t* a, const uint8_t* b, size_t n);
  // 0 when equal up to n characters or a shared terminator, else the difference.
  static int32_t StrNcmp(const char* a, const char* b, size_t n);
  static void StrNcpy(char* destination, const char* source, size_t n);
  static int32_t PrmClip(int32_t v, int32_t min, int32_t max);
  // write != 0: set (on = 1) or clear the bit, 1 when the byte changed;
  // write == 0: 1 when the bit is set. Bit numbers beyond bytes answer 0.
  static int32_t SetBitPtn(int32_t write, int32_t on, uint32_t bit, size_t bytes, uint8_t* base);
};

inline int32_t CsmdLib::MemCmpCpy(int32_t compare, uint8_t* destination, const uint8_t* source,
                                  size_t n) {
  int32_t changed = 0;
  for (size_t i = 0; i < n; ++i) {
    if (compare != 0 && destination[i] != source[i]) changed = 1;
    destination[i] = source[i];
  }
  return changed;
}
