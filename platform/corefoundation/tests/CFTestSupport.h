/*
 * Turns C++ values into owned Core Foundation objects and back into standard strings that a test
 * can compare and print. The make functions return owners that release their object, while the
 * readers only borrow the reference they are given.
 */
#pragma once
// Small helpers shared by the Core Foundation tests.

#include <CoreFoundation/CoreFoundation.h>
#include <PlatformCF/CFOwned.h>

#include <string>

// Owns one reference to a CF object.
template <typename Ref>
using Owned = platform::cf::CFOwned<Ref>;

// Malformed UTF-8 gives an empty owner.
inline Owned<CFStringRef> makeString(const std::string& utf8) {
  return Owned<CFStringRef>(
      CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(utf8.data()),
                              CFIndex(utf8.size()), kCFStringEncodingUTF8, false));
}

// The type constant must match the pointed-to C type, as the call reads value through an untyped
// pointer.
inline Owned<CFNumberRef> makeInt(long long value) {
  return Owned<CFNumberRef>(CFNumberCreate(kCFAllocatorDefault, kCFNumberLongLongType, &value));
}

inline Owned<CFNumberRef> makeDouble(double value) {
  return Owned<CFNumberRef>(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value));
}

// The UTF-8 text of a string, or "<null>".
inline std::string utf8(CFStringRef string) {
  if (string == nullptr) return "<null>";
  // The worst-case size plus one for the zero.
  const CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
  std::string buffer(size_t(size), '\0');
  if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8))
    return "<unencodable>";
  // Cuts at the first zero, so text with an embedded zero comes back short; utf16 keeps it.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

// Has no null case, so check the string first.
inline std::u16string utf16(CFStringRef string) {
  std::u16string text(size_t(CFStringGetLength(string)), u'\0');
  CFStringGetCharacters(string, CFRangeMake(0, CFIndex(text.size())),
                        reinterpret_cast<UniChar*>(text.data()));
  return text;
}

inline std::string description(CFTypeRef ref) {
  Owned<CFStringRef> text(CFCopyDescription(ref));
  return utf8(text.get());
}
