#include "UBString.h"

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
  field.count = static_cast<uint16_t>(length + 1);
}

std::string UBStringUTF8(const tagUBSTRING& field, size_t maxBytes) {
  if (field.count < 2) return {};
  const CFIndex length = std::min<CFIndex>(field.count - 1, kMostChars);
  UniChar chars[kMostChars];
  for (CFIndex i = 0; i < length; ++i) chars[i] = field.chars[i];
  CFStringRef text = CFStringCreateWithCharacters(kCFAllocatorDefault, chars, length);
  if (text == nullptr) return {};
  std::string utf8(maxBytes, '\0');
  CFIndex used = 0;
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8*>(utf8.data()), static_cast<CFIndex>(maxBytes), &used);
  CFRelease(text);
  utf8.resize(static_cast<size_t>(used));
  return utf8;
}

}  // namespace bulklib
