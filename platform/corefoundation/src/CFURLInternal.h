#pragma once
// CFURL's object.

#include <CoreFoundation/CFURL.h>

#include <string>

#include "CFRuntime.h"

struct __CFURL final : cf::Object {
  // path is UTF-8 without trailing slashes, except "/" itself.
  __CFURL(std::string path, bool isDirectory);
  ~__CFURL() override;

  bool equals(const Object& other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;

  const std::string path;
  const bool isDirectory;
  const CFStringRef string;  // the URL's text, made once
};

namespace cf {

inline const __CFURL* url(CFTypeRef ref) {
  return as<__CFURL>(ref, kTypeURL);
}

// A file URL of a UTF-8 path, trailing slashes removed; null for an empty path.
CFURLRef makeFileURL(std::string path, bool isDirectory);

}  // namespace cf
