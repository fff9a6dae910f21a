/*
 * Converts between UTF-16 text and the supported byte encodings: UTF-8, UTF-16 in either byte
 * order, ASCII, Latin-1 and MacRoman. Decoding appends units to a caller's string and reports
 * malformed input by returning false. Encoding writes to a bounded buffer, or only measures when
 * there is none, and stops at the first unit it cannot place. Both directions take an external
 * flag that governs byte order marks. Small helpers for surrogates and UTF-8 sequences are shared
 * by encode and toUTF8.
 */
#include "StringEncoding.h"

#include <array>
#include <bit>

namespace cf::text {
namespace {

// MacRoman 0x80...0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Settles the byte order of plain UTF-16 when encoding, and when decoding bytes that are not
// external.
constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool isSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// Units taken by the code point at i: 2 for a surrogate pair, else 1.
size_t codePointAt(std::u16string_view text, size_t i) {
  // The bounds test comes before the look at the next unit, so a high surrogate at the very end
  // counts as one unit.
  return isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 1;
}

// The scalar value at i; an unpaired surrogate reads as U+FFFD.
char32_t scalarAt(std::u16string_view text, size_t i, size_t consumed) {
  // Each half of a pair carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  if (consumed == 2) return 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  return isSurrogate(text[i]) ? 0xFFFD : text[i];
}

// Writes one to four bytes and returns how many, so out needs room for four. The lead byte holds
// the top bits and each later byte six more: 0x20AC becomes E2 82 AC. The value is not checked
// here; scalarAt never passes a surrogate.
size_t utf8Sequence(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | cp >> 6);
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | cp >> 12);
    out[1] = char(0x80 | (cp >> 6 & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | cp >> 18);
  out[1] = char(0x80 | (cp >> 12 & 0x3F));
  out[2] = char(0x80 | (cp >> 6 & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

// The byte for a unit in a one-byte encoding, or -1 when it has none.
int singleByte(char16_t unit, CFStringEncoding encoding) {
  if (unit < 0x80) return unit;
  switch (encoding) {
    case kCFStringEncodingISOLatin1:
      return unit < 0x100 ? unit : -1;
    case kCFStringEncodingMacRoman:
      // The table is indexed by byte, so the reverse direction searches it: 0x00C4 sits at index 0
      // and gives 0x80.
      for (size_t i = 0; i < kMacRomanHigh.size(); ++i) {
        if (kMacRomanHigh[i] == unit) return int(0x80 + i);
      }
      return -1;
    default:
      return -1;
  }
}

// Pairs bytes into units without checking surrogates, so unpaired ones pass through. Bytes 20 AC
// give 0x20AC in big-endian order and 0xAC20 in little-endian order. An odd length is refused
// before anything is appended.
bool decodeUTF16(const UInt8* bytes, size_t length, bool bigEndian, std::u16string& out) {
  if (length % 2 != 0) return false;
  out.reserve(out.size() + length / 2);
  for (size_t i = 0; i < length; i += 2) {
    out.push_back(bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1])
                            : char16_t(bytes[i + 1] << 8 | bytes[i]));
  }
  return true;
}

}  // namespace

// Keep this list in step with the switch in decode: empty input is judged by this list alone, and
// encode refuses whatever is not in it.
bool isSupportedEncoding(CFStringEncoding encoding) {
  switch (encoding) {
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingASCII:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingUTF8:
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
      return true;
    default:
      return false;
  }
}

// Strict decoding: stray continuation bytes, truncated sequences, overlong forms, surrogates and
// values above 0x10FFFF all fail. Units decoded before the bad sequence stay in out, so a caller
// must not take out as unchanged after false.
bool appendUTF8(std::string_view bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // Units never outnumber bytes; even a four-byte sequence makes just two.
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n;) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    size_t extra;
    char32_t cp;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // A sequence needs extra + 1 bytes. Since i is below n, the subtraction cannot wrap.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80 and so refused.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      // Splits the value into two ten-bit halves: 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += extra + 1;
  }
  return true;
}

void appendLatin1(std::string_view bytes, std::u16string& out) {
  // Without the cast, a platform with signed char would turn byte 0xE9 into 0xFFE9.
  for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
}

bool decode(const UInt8* bytes, size_t length, CFStringEncoding encoding, bool external,
            std::u16string& out) {
  // Checked before the pointer, so null with length 0 is valid empty text in any supported
  // encoding.
  if (length == 0) return isSupportedEncoding(encoding);
  if (bytes == nullptr) return false;
  switch (encoding) {
    case kCFStringEncodingUTF8: {
      // The mark is dropped only from external bytes; otherwise it stays in the text as U+FEFF.
      if (external && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        length -= 3;
      }
      return appendUTF8({reinterpret_cast<const char*>(bytes), length}, out);
    }
    case kCFStringEncodingASCII:
      // The whole input is checked first, so a failure leaves out untouched.
      for (size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) return false;
      }
      appendLatin1({reinterpret_cast<const char*>(bytes), length}, out);
      return true;
    case kCFStringEncodingISOLatin1:
      appendLatin1({reinterpret_cast<const char*>(bytes), length}, out);
      return true;
    case kCFStringEncodingMacRoman:
      for (size_t i = 0; i < length; ++i) {
        out.push_back(bytes[i] < 0x80 ? char16_t(bytes[i]) : kMacRomanHigh[bytes[i] - 0x80]);
      }
      return true;
    case kCFStringEncodingUTF16: {
      if (!external) return decodeUTF16(bytes, length, kHostIsBigEndian, out);
      // A byte order mark picks the order and is removed. External bytes without one are read as
      // big-endian, whatever the host. The explicit BE and LE cases below keep a leading mark as
      // text.
      if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return decodeUTF16(bytes + 2, length - 2, true, out);
      }
      if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return decodeUTF16(bytes + 2, length - 2, false, out);
      }
      return decodeUTF16(bytes, length, true, out);
    }
    case kCFStringEncodingUTF16BE:
      return decodeUTF16(bytes, length, true, out);
    case kCFStringEncodingUTF16LE:
      return decodeUTF16(bytes, length, false, out);
    default:
      return false;
  }
}

std::string toUTF8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char bytes[4];
    const size_t consumed = codePointAt(text, i);
    // utf8Sequence fills bytes while the arguments are evaluated, before append reads them. An
    // unpaired surrogate comes out as EF BF BD.
    out.append(bytes, utf8Sequence(scalarAt(text, i, consumed), bytes));
    i += consumed;
  }
  return out;
}

// Returns the number of UTF-16 units converted, while usedBufLen receives the number of bytes. A
// null buffer makes it count only, with maxBufLen ignored. A result shorter than the text means
// the buffer filled up or a unit had no form in the encoding and lossByte was 0.
CFIndex encode(std::u16string_view text, CFStringEncoding encoding, UInt8 lossByte, bool external,
               UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
  CFIndex used = 0;
  auto fits = [&](CFIndex size) { return buffer == nullptr || size <= maxBufLen - used; };
  // Does no bounds check of its own, so fits must be asked first for the full size; that also
  // keeps a sequence from being cut in half.
  auto put = [&](std::initializer_list<UInt8> bytes) {
    for (UInt8 b : bytes) {
      if (buffer != nullptr) buffer[used] = b;
      ++used;
    }
  };
  auto finish = [&](CFIndex converted) {
    if (usedBufLen != nullptr) *usedBufLen = used;
    return converted;
  };

  const bool utf16 = encoding == kCFStringEncodingUTF16 || encoding == kCFStringEncodingUTF16BE ||
                     encoding == kCFStringEncodingUTF16LE;
  if (!isSupportedEncoding(encoding)) return finish(0);
  if (utf16) {
    const bool bigEndian = encoding == kCFStringEncodingUTF16BE ||
                           (encoding == kCFStringEncodingUTF16 && kHostIsBigEndian);
    auto putUnit = [&](char16_t unit) {
      if (bigEndian) {
        put({UInt8(unit >> 8), UInt8(unit)});
      } else {
        put({UInt8(unit), UInt8(unit >> 8)});
      }
    };
    if (external && encoding == kCFStringEncodingUTF16) {
      if (!fits(2)) return finish(0);
      // Written through putUnit, so the mark has the same byte order as the units after it. It
      // adds to the bytes used but not to the units converted.
      putUnit(0xFEFF);
    }
    CFIndex converted = 0;
    for (char16_t unit : text) {
      if (!fits(2)) break;
      putUnit(unit);
      ++converted;
    }
    return finish(converted);
  }

  CFIndex converted = 0;
  const CFIndex count = CFIndex(text.size());
  while (converted < count) {
    const char16_t unit = text[converted];
    if (encoding == kCFStringEncodingUTF8) {
      const size_t consumed = codePointAt(text, size_t(converted));
      // Unlike toUTF8, an unpaired surrogate is not replaced by U+FFFD here; it falls through to
      // the loss byte.
      if (consumed == 2 || !isSurrogate(unit)) {
        char bytes[4];
        const size_t size = utf8Sequence(scalarAt(text, size_t(converted), consumed), bytes);
        // With four bytes of room, "A" and then a surrogate pair stops here: one byte is used,
        // three are left and the pair needs four, so the result is 1.
        if (!fits(CFIndex(size))) break;
        for (size_t k = 0; k < size; ++k) put({UInt8(bytes[k])});
        converted += CFIndex(consumed);
        continue;
      }
    } else {
      const int byte = singleByte(unit, encoding);
      if (byte >= 0 && !(encoding == kCFStringEncodingASCII && byte >= 0x80)) {
        if (!fits(1)) break;
        put({UInt8(byte)});
        ++converted;
        continue;
      }
    }
    // A loss byte of 0 means no substitution, so conversion ends at this unit. In the one-byte
    // encodings each half of a surrogate pair is replaced separately, giving two loss bytes.
    if (lossByte == 0 || !fits(1)) break;
    put({lossByte});
    ++converted;
  }
  return finish(converted);
}

}  // namespace cf::text
