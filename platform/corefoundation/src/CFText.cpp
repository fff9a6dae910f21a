#include <PlatformCF/CFText.h>

#include <cstring>

namespace platform::cf {

std::string utf8Text(CFStringRef string) {
  if (string == nullptr) return {};
  const CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
  std::string text(size_t(size), '\0');
  if (!CFStringGetCString(string, text.data(), size, kCFStringEncodingUTF8)) return {};
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace platform::cf
