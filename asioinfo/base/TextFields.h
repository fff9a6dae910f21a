#pragma once
// Texts in fixed, zero-terminated fields. The source is read no further
// than its own field size, whether or not it holds a 0 within it.

#include <cstddef>

namespace Quenhardt {

// Cuts to size - 1 characters, terminates and zero-fills the rest.
void copyText(char* out, size_t outSize, const char* in, size_t inSize);
// The same, widening every byte to a 16-bit character (no character set
// conversion).
void widenText(char16_t* out, size_t outSize, const char* in, size_t inSize);

template <size_t N>
void copyText(char (&out)[N], const char* in, size_t inSize) {
  copyText(out, N, in, inSize);
}
template <size_t N>
void widenText(char16_t (&out)[N], const char* in, size_t inSize) {
  widenText(out, N, in, inSize);
}

}  // namespace Quenhardt
