/*
 * Moves text between Core Foundation strings, fixed UTF-16 record fields and UTF-8. A filled field
 * counts one more than its units, so reading subtracts one again, and counts 0 and 1 both read as
 * empty. UTF8Fit makes the final cut when a field is read back.
 */
#include "UBString.h"

#include <PlatformCF/CFOwned.h>
#include <PlatformCF/CFText.h>

#include <algorithm>
#include <cstring>

namespace bulklib {

namespace {

constexpr CFIndex kMostChars = 255;

bool isHighSurrogate(UniChar c) {
  return (c & 0xFC00) == 0xD800;
}

}  // namespace

void SetUBString(tagUBSTRING& field, CFStringRef text) {
  if (text == nullptr || CFGetTypeID(text) != CFStringGetTypeID()) return;
  CFIndex length = std::min(CFStringGetLength(text), kMostChars);
  std::memset(&field, 0, sizeof field);
  if (length < 2) return;
  UniChar chars[kMostChars];
  CFStringGetCharacters(text, CFRangeMake(0, length), chars);
  // A cut between the halves of a surrogate pair would leave half a character.
  if (length < CFStringGetLength(text) && isHighSurrogate(chars[length - 1])) {
    --length;
  }
  for (CFIndex i = 0; i < length; ++i) field.chars[i] = chars[i];
  // "QK20" gives count 5, and a full 255 units give 256.
  field.count = static_cast<uint16_t>(length + 1);
}

// Steps back while the first byte left out is a continuation byte: a 4-byte character at bytes 2
// to 5 with maxBytes 4 gives 2.
size_t UTF8Fit(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  while (maxBytes > 0 && (static_cast<unsigned char>(text[maxBytes]) & 0xC0) == 0x80) --maxBytes;
  return maxBytes;
}

std::string UBStringUTF8(const tagUBSTRING& field, size_t maxBytes) {
  if (field.count < 2) return {};
  const CFIndex length = std::min<CFIndex>(field.count - 1, kMostChars);
  UniChar chars[kMostChars];
  for (CFIndex i = 0; i < length; ++i) chars[i] = field.chars[i];
  const platform::cf::CFOwned<CFStringRef> text(
      CFStringCreateWithCharacters(kCFAllocatorDefault, chars, length));
  std::string utf8 = platform::cf::utf8Text(text.get());
  utf8.resize(UTF8Fit(utf8, maxBytes));
  return utf8;
}

}  // namespace bulklib
