/*
 * Converts between UTF-8 std::string and CFString: utf8Text copies the text out and gives an empty
 * string on failure, while makeString returns an owning handle.
 */
#include <PlatformCF/CFText.h>

#include <cstring>

namespace platform::cf {

std::string utf8Text(CFStringRef string) {
  if (string == nullptr) return {};
  const CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
  std::string text(size_t(size), '\0');
  if (!CFStringGetCString(string, text.data(), size, kCFStringEncodingUTF8)) return {};
  // The buffer was sized for the longest possible encoding, so cut it at the terminator.
  text.resize(std::strlen(text.c_str()));
  return text;
}

CFOwned<CFStringRef> makeString(const std::string& text) {
  return CFOwned<CFStringRef>(
      CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                              static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false));
}

}  // namespace platform::cf
