#pragma once
// Appends one formatted line to the Core Foundation log
// (PlatformCoreFoundation/CoreFoundationLog.h).

namespace cf {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cf
