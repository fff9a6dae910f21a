#pragma once
// A CF string's UTF-8 text for the stand-ins' own tables and tools.

#include <CoreFoundation/CFString.h>

#include <string>

namespace platform::cf {

// Empty for a null string or one that cannot be converted.
std::string utf8Text(CFStringRef string);

}  // namespace platform::cf
