#pragma once
// Making errors inside the library.

#include <CoreFoundation/CFError.h>

#include <string_view>

namespace cf {

// A new error whose description is the given UTF-8 text.
CFErrorRef makeError(CFStringRef domain, CFIndex code, std::string_view description);

}  // namespace cf
