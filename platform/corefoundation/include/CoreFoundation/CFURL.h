#pragma once
// File URLs. A URL keeps a POSIX path exactly as given (apart from trailing
// slashes) and whether it names a directory; system paths such as
// "/Library/Extensions" are mapped to the host disk by whoever opens them.
// Relative paths stay relative: nothing resolves them against the working
// directory.

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFURL* CFURLRef;

typedef CFIndex CFURLPathStyle;
enum {
  kCFURLPOSIXPathStyle = 0,
  kCFURLHFSPathStyle = 1,
  kCFURLWindowsPathStyle = 2,
};

CF_EXPORT CFTypeID CFURLGetTypeID(void);

// Only kCFURLPOSIXPathStyle is supported; any other style, an empty path or
// one holding a 0 character gives NULL. "/" is always a directory.
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                                 CFURLPathStyle pathStyle, Boolean isDirectory);
// buffer holds bufLen bytes of UTF-8 path; NULL when they are not UTF-8.
CF_EXPORT CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator,
                                                           const UInt8* buffer, CFIndex bufLen,
                                                           Boolean isDirectory);
// Reads "file:///path", "file://localhost/path", "file:/path" and relative
// references (resolved against baseURL's folder when one is given), decoding
// %XX escapes. Other schemes, queries, fragments, bad escapes and text that is
// not UTF-8 once decoded give NULL. A trailing '/' marks a directory.
CF_EXPORT CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString,
                                         CFURLRef baseURL);

CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef pathComponent,
                                                         Boolean isDirectory);
// The parent folder; "/" stays "/" and a single relative name gives ".".
CF_EXPORT CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef extension);
CF_EXPORT CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url);

// The path without a trailing '/' (except for "/" itself).
CF_EXPORT CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
// Writes the UTF-8 path and a terminating 0; false when they do not fit in
// maxBufLen bytes. resolveAgainstBase has no effect: URLs keep no base.
CF_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase,
                                                   UInt8* buffer, CFIndex maxBufLen);
CF_EXPORT CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
// The text after the last '.' of the last component; NULL when there is none,
// it is empty, or the only '.' starts the name (".profile").
CF_EXPORT CFStringRef CFURLCopyPathExtension(CFURLRef url);
CF_EXPORT Boolean CFURLHasDirectoryPath(CFURLRef anURL);
// "file:///a%20b/c/" for an absolute path; just the escaped path for a
// relative one. Unreserved characters, '/' and "!$&'()*+,;=:@" stay as they
// are, every other byte of the UTF-8 path becomes %XX.
CF_EXPORT CFStringRef CFURLGetString(CFURLRef anURL);

CF_EXTERN_C_END
