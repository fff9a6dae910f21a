#pragma once
// Conversions between the string encodings CFString supports and the UTF-16
// text it stores.

#include <CoreFoundation/CFString.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace cf::text {

bool isSupportedEncoding(CFStringEncoding encoding);

// Appends the text of bytes in encoding to out; false when the bytes are not
// valid in it (malformed UTF-8, ASCII above 0x7F, an odd UTF-16 byte count).
// With external, a UTF-16 byte order mark picks the byte order (big-endian
// without one) and a UTF-8 one is dropped.
bool decode(const UInt8* bytes, size_t length, CFStringEncoding encoding, bool external,
            std::u16string& out);

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string toUTF8(std::u16string_view text);

// True when bytes is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool appendUTF8(std::string_view bytes, std::u16string& out);

// Appends each byte as U+0000...U+00FF.
void appendLatin1(std::string_view bytes, std::u16string& out);

// Encodes text as CFStringGetBytes does: stops before the first unit that
// cannot be encoded (or writes lossByte for it when lossByte is not 0) and
// before a unit that no longer fits in maxBufLen. A null buffer only counts.
// Returns the number of UTF-16 units converted.
CFIndex encode(std::u16string_view text, CFStringEncoding encoding, UInt8 lossByte, bool external,
               UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen);

}  // namespace cf::text
