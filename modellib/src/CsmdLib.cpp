/*
 * Fixed-length memory, string, clamp and bit helpers, written as plain loops over the caller's
 * buffers with no shared state.
 */
#include <ModelLib/CsmdLib.h>

void CsmdLib::MemSet(uint8_t* destination, uint8_t value, size_t n) {
  for (size_t i = 0; i < n; ++i) destination[i] = value;
}

void CsmdLib::MemNcpy(uint8_t* destination, const uint8_t* source, size_t n) {
  for (size_t i = 0; i < n; ++i) destination[i] = source[i];
}

// Returns 1 for equal and 0 for different, the opposite sense to memcmp; an n of 0 counts as
// equal.
int32_t CsmdLib::MemNcmp(const uint8_t* a, const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

int32_t CsmdLib::StrNcmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return int32_t(uint8_t(a[i])) - int32_t(uint8_t(b[i]));
    if (a[i] == 0) break;
  }
  return 0;
}

// Stops after copying the terminator and does not pad the rest; a source of n or more characters
// leaves no terminator.
void CsmdLib::StrNcpy(char* destination, const char* source, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    destination[i] = source[i];
    if (source[i] == 0) break;
  }
}

int32_t CsmdLib::PrmClip(int32_t v, int32_t min, int32_t max) {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}

// Bit 10 is mask 0x04 of byte 1. With write 0 the result is the bit itself, otherwise it tells
// whether the byte changed.
int32_t CsmdLib::SetBitPtn(int32_t write, int32_t on, uint32_t bit, size_t bytes, uint8_t* base) {
  if (bit / 8 >= bytes) return 0;
  uint8_t& byte = base[bit / 8];
  const uint8_t mask = uint8_t(1u << (bit % 8));
  if (write == 0) return (byte & mask) ? 1 : 0;
  const uint8_t before = byte;
  byte = on == 1 ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
  return byte != before ? 1 : 0;
}
