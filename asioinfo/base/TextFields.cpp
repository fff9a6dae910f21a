/*
 * Copies or widens text into a fixed field, with one helper choosing the length for both.
 */
#include "TextFields.h"

#include <algorithm>
#include <cstring>

namespace Quenhardt {

namespace {

size_t kept(size_t outSize, const char* in, size_t inSize) {
  if (outSize == 0 || in == nullptr) return 0;
  // One place is reserved for the 0, so a 10-character text keeps 7 in a field of 8. Size 0 has
  // returned already, so the subtraction cannot wrap.
  return std::min(strnlen(in, inSize), outSize - 1);
}

}  // namespace

void copyText(char* out, size_t outSize, const char* in, size_t inSize) {
  const size_t length = kept(outSize, in, inSize);
  if (length != 0) std::memcpy(out, in, length);
  std::fill(out + length, out + outSize, '\0');
}

void widenText(char16_t* out, size_t outSize, const char* in, size_t inSize) {
  const size_t length = kept(outSize, in, inSize);
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  std::copy(bytes, bytes + length, out);
  std::fill(out + length, out + outSize, u'\0');
}

}  // namespace Quenhardt
