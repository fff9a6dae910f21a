#pragma once
// Immutable and mutable strings. Text is held as UTF-16 code units, so lengths
// and ranges count UTF-16 units as the platform's do.

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef UInt32 CFStringEncoding;
enum {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingUTF8 = 0x08000100,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingUTF16BE = 0x10000100,
  kCFStringEncodingUTF16LE = 0x14000100,
};

typedef CFOptionFlags CFStringCompareFlags;
enum {
  kCFCompareCaseInsensitive = 1,
  kCFCompareBackwards = 4,
  kCFCompareAnchored = 8,
  kCFCompareNonliteral = 16,
  kCFCompareLocalized = 32,
  kCFCompareNumerically = 64,
};

// A uniqued, immortal string for a literal; the same text gives the same object.
// Literal bytes that are not UTF-8 read as Latin-1. Each use site looks its
// string up once; later calls read the site's own static and take no lock, so
// real-time code may use them.
#define CFSTR(cStr)                                                               \
  ([]() -> CFStringRef {                                                          \
    static const CFStringRef constant = __CFStringMakeConstantString("" cStr ""); \
    return constant;                                                              \
  }())
CF_EXPORT CFStringRef __CFStringMakeConstantString(const char* cStr);

CF_EXPORT CFTypeID CFStringGetTypeID(void);

// The Create calls answer NULL for bytes that are not valid in the encoding:
// malformed UTF-8 (overlong forms, surrogates, values above U+10FFFF), ASCII
// above 0x7F, an odd UTF-16 byte count. MacRoman reads its whole 8-bit table.
// With isExternalRepresentation a UTF-16 byte order mark picks the byte order
// (big-endian without one) and a UTF-8 one is dropped; kCFStringEncodingUTF16
// without it is in the host's byte order.
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                                CFStringEncoding encoding);
CF_EXPORT CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes,
                                              CFIndex numBytes, CFStringEncoding encoding,
                                              Boolean isExternalRepresentation);
CF_EXPORT CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars,
                                                   CFIndex numChars);
// Formats as printf does, with %@ for any CF object (its description; a string's
// own text; "(null)" for NULL), %C for a UniChar and %S for a 0-terminated
// UniChar string. %s text is UTF-8 (Latin-1 when it is not). Numbers never
// depend on the process locale; formatOptions is ignored. Positional
// arguments ("%1$d") and %n are not supported: like any unknown conversion,
// they end argument reading and the rest of the format is copied as written.
CF_EXPORT CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFTypeRef formatOptions,
                                               CFStringRef format, ...);
CF_EXPORT CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc,
                                                           CFTypeRef formatOptions,
                                                           CFStringRef format, va_list arguments);
// An immutable string comes back retained rather than copied.
CF_EXPORT CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef string);
CF_EXPORT CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef string,
                                                  CFRange range);

// maxLength is a hint only. The Append calls ignore immutable strings.
CF_EXPORT CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CF_EXPORT CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength,
                                                       CFStringRef string);
CF_EXPORT void CFStringAppend(CFMutableStringRef string, CFStringRef appended);
CF_EXPORT void CFStringAppendCString(CFMutableStringRef string, const char* cStr,
                                     CFStringEncoding encoding);
CF_EXPORT void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* chars,
                                        CFIndex numChars);
CF_EXPORT void CFStringAppendFormat(CFMutableStringRef string, CFTypeRef formatOptions,
                                    CFStringRef format, ...);

// An index or range outside the string gives 0, NULL or copies nothing.
CF_EXPORT CFIndex CFStringGetLength(CFStringRef string);
CF_EXPORT UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index);
CF_EXPORT void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);
// False, with the buffer holding an empty string, when the text and its
// terminating 0 do not fit in bufferSize bytes or cannot be encoded.
CF_EXPORT Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                                     CFStringEncoding encoding);
// The string's own 0-terminated text, valid as long as the string lives: for an
// immutable string in UTF-8, or in ASCII, MacRoman or Latin-1 when the text is
// ASCII. NULL for mutable strings, text holding a 0 and other encodings.
CF_EXPORT const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
// Converts up to the first unit that cannot be encoded (or writes lossByte for
// each such unit when lossByte is not 0) and up to what fits in maxBufLen; a
// NULL buffer only measures. Answers the number of UTF-16 units converted.
// With isExternalRepresentation, kCFStringEncodingUTF16 starts with a byte
// order mark in the host's order.
CF_EXPORT CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding,
                                   UInt8 lossByte, Boolean isExternalRepresentation, UInt8* buffer,
                                   CFIndex maxBufLen, CFIndex* usedBufLen);
// kCFNotFound for an unknown encoding or a size that overflows.
CF_EXPORT CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);

// Compares UTF-16 units literally. kCFCompareCaseInsensitive folds ASCII and
// Latin-1 letters only; kCFCompareNumerically compares runs of ASCII digits
// by value ("file9" < "file10", "01" == "1"). Nonliteral, Localized,
// Backwards and Anchored do not change a comparison. A rangeToCompare
// outside a compares the empty string.
CF_EXPORT CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b,
                                             CFStringCompareFlags options);
CF_EXPORT CFComparisonResult CFStringCompareWithOptions(CFStringRef a, CFStringRef b,
                                                        CFRange rangeToCompare,
                                                        CFStringCompareFlags options);
// {kCFNotFound, 0} when not found.
CF_EXPORT CFRange CFStringFind(CFStringRef string, CFStringRef stringToFind,
                               CFStringCompareFlags options);
// Backwards finds the last match; Anchored only one at the start (the end when
// Backwards) of rangeToSearch; kCFCompareCaseInsensitive folds as above. An
// empty stringToFind is never found.
CF_EXPORT Boolean CFStringFindWithOptions(CFStringRef string, CFStringRef stringToFind,
                                          CFRange rangeToSearch, CFStringCompareFlags options,
                                          CFRange* result);
// An empty prefix or suffix is not found, so both answer false for it.
CF_EXPORT Boolean CFStringHasPrefix(CFStringRef string, CFStringRef prefix);
CF_EXPORT Boolean CFStringHasSuffix(CFStringRef string, CFStringRef suffix);
// The leading decimal number after any white space, clamped to SInt32; 0 when
// there is none.
CF_EXPORT SInt32 CFStringGetIntValue(CFStringRef string);

CF_EXTERN_C_END
