#pragma once
// UTF-8 text to and from CF strings for the stand-ins' own tables and tools.

#include <CoreFoundation/CFString.h>
#include <PlatformCF/CFOwned.h>

#include <string>

namespace platform::cf {

// Empty for a null string or one that cannot be converted.
std::string utf8Text(CFStringRef string);
// A new CF string of the text; null when it is not UTF-8.
CFOwned<CFStringRef> makeString(const std::string& text);

}  // namespace platform::cf
