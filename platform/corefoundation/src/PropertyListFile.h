#pragma once
// Property-list files for the bundle and preferences code.

#include <CoreFoundation/CFPropertyList.h>

#include <string>

namespace cf {

// The property list in the file at a host path, or null when the file is
// missing, not a regular file, unreadable, larger than 64 MiB or malformed.
CFPropertyListRef readPropertyListFile(const std::string& hostPath,
                                       CFOptionFlags mutability = kCFPropertyListImmutable,
                                       CFPropertyListFormat* format = nullptr);

// Writes through a temporary file in the same folder that is renamed over the
// target, so readers see the old or the new file, never a part. The folder
// must exist. False when the property list cannot be written in format or the
// file cannot be made.
bool writePropertyListFile(const std::string& hostPath, CFPropertyListRef plist,
                           CFPropertyListFormat format);

}  // namespace cf
