#pragma once
// Finding bundles and plug-ins. Results are 0 (found) or -18 (not found);
// plug-in references handed out belong to the caller.

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

inline constexpr int32_t kPlugInFound = 0;
inline constexpr int32_t kPlugInNotFound = -18;

// The bulk library at the relative path in the first of "/Library/Extensions",
// "/Library/Application Support", "/System/Library/Extensions" that holds it.
int32_t GetPlugInRef_BulkLib(CFStringRef relativePath, CFPlugInRef* plugIn);

// The first loaded bundle whose identifier equals the given one.
int32_t GetBundleRefByID(CFStringRef identifier, CFBundleRef* bundle);
CFBundleRef GetBundleRefByID(CFStringRef identifier);
// A null or empty identifier gives the main bundle; otherwise it is UTF-8.
CFBundleRef GetBundleRefByCString(const char* identifier);

// The plug-in at the relative path inside the built-in plug-ins folder of the
// bundle with the identifier.
int32_t GetPlugInRef_memAPI(CFStringRef identifier, CFStringRef relativePath, CFPlugInRef* plugIn);
