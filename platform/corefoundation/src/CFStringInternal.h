#pragma once
// CFString's object and the helpers the other CF files use to move between
// CFStrings and C++ text.

#include <CoreFoundation/CFString.h>

#include <mutex>
#include <string>
#include <string_view>

#include "CFRuntime.h"

struct __CFString final : cf::Object {
  __CFString(std::u16string chars, bool isMutable)
      : Object(cf::kTypeString), text(std::move(chars)), isMutable(isMutable) {}

  bool equals(const Object& other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;

  // The UTF-8 form, made once for an immutable string and kept while it lives.
  const std::string& utf8() const;

  std::u16string text;
  const bool isMutable;

 private:
  mutable std::once_flag utf8Once_;
  mutable std::string utf8_;
};

namespace cf {

inline const __CFString* string(CFTypeRef ref) {
  return as<__CFString>(ref, kTypeString);
}

// Decodes UTF-8, reading bytes that are not UTF-8 as Latin-1.
std::u16string fromUTF8OrLatin1(std::string_view bytes);

// A new immutable string of UTF-8 text; malformed bytes read as Latin-1.
CFStringRef makeString(std::string_view utf8);
CFStringRef makeString(std::u16string text);

// The UTF-8 text of a string; empty for null or a non-string.
std::string stringUTF8(CFStringRef string);

// The text %@ shows for an object: a string's own text, any other object's
// description, "(null)" for null.
std::string describe(CFTypeRef ref);
std::u16string describeUTF16(CFTypeRef ref);

}  // namespace cf
