/*
 * Makes, tests and converts 16-byte identifiers. The system supplies new ones, and the two hex
 * text forms share the digit helpers. Each parser fills a local array first and assigns the
 * identifier only when the whole text has passed, so a failed parse changes nothing. The two hex
 * writers check the buffer size once at the start and then write without further checks.
 */
#include "FUID.h"

#include <CoreFoundation/CFUUID.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Quenhardt {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
// Bytes before which the registry form puts a hyphen.
constexpr size_t kGroupStarts[] = {4, 6, 8, 10};

// Gives 0 to 15 in either letter case, so 'b' is 11, or -1 so that readByte can refuse the pair.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool groupStartsAt(size_t index) {
  return std::find(std::begin(kGroupStarts), std::end(kGroupStarts), index) !=
         std::end(kGroupStarts);
}

// Joins the bytes by shifts, so the result does not depend on the machine's byte order: 12 34 56
// 78 gives 0x12345678.
uint32_t word(const FUID::Bytes& bytes, size_t first) {
  return uint32_t(bytes[first]) << 24 | uint32_t(bytes[first + 1]) << 16 |
         uint32_t(bytes[first + 2]) << 8 | uint32_t(bytes[first + 3]);
}

// Reads two hex digits at text[at]; false for anything else.
bool readByte(std::string_view text, size_t at, uint8_t& out) {
  const int high = hexValue(text[at]);
  const int low = hexValue(text[at + 1]);
  if (high < 0 || low < 0) return false;
  out = uint8_t(high << 4 | low);
  return true;
}

}  // namespace

bool FUID::generate() {
  CFUUIDRef uuid = CFUUIDCreate(kCFAllocatorDefault);
  if (uuid == nullptr) return false;
  const CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
  CFRelease(uuid);
  // The copy below relies on equal sizes, so a difference stops the build.
  static_assert(sizeof bytes == sizeof bytes_);
  std::memcpy(bytes_.data(), &bytes, sizeof bytes);
  return true;
}

bool FUID::isValid() const {
  return std::any_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b != 0; });
}

bool FUID::matches(const uint8_t* bytes) const {
  return bytes != nullptr && std::memcmp(bytes, bytes_.data(), bytes_.size()) == 0;
}

void FUID::toWords(uint32_t& l1, uint32_t& l2, uint32_t& l3, uint32_t& l4) const {
  l1 = word(bytes_, 0);
  l2 = word(bytes_, 4);
  l3 = word(bytes_, 8);
  l4 = word(bytes_, 12);
}

void FUID::fromWords(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
  *this = FUID(l1, l2, l3, l4);
}

bool FUID::toString(char* out, size_t size) const {
  if (out == nullptr || size < kStringSize) return false;
  for (uint8_t b : bytes_) {
    *out++ = kDigits[b >> 4];
    *out++ = kDigits[b & 0xF];
  }
  *out = '\0';
  return true;
}

bool FUID::fromString(std::string_view text) {
  if (text.size() != 2 * bytes_.size()) return false;
  // Filled apart from bytes_, because a bad digit may turn up after some bytes have been read.
  Bytes parsed;
  for (size_t i = 0; i < parsed.size(); ++i) {
    if (!readByte(text, 2 * i, parsed[i])) return false;
  }
  bytes_ = parsed;
  return true;
}

bool FUID::toRegistryString(char* out, size_t size) const {
  if (out == nullptr || size < kRegistryStringSize) return false;
  *out++ = '{';
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (groupStartsAt(i)) *out++ = '-';
    *out++ = kDigits[bytes_[i] >> 4];
    *out++ = kDigits[bytes_[i] & 0xF];
  }
  *out++ = '}';
  *out = '\0';
  return true;
}

bool FUID::fromRegistryString(std::string_view text) {
  // The length test comes first, which keeps front(), back() and the later indexes within the
  // text.
  if (text.size() != kRegistryStringSize - 1 || text.front() != '{' || text.back() != '}') {
    return false;
  }
  Bytes parsed;
  size_t at = 1;
  for (size_t i = 0; i < parsed.size(); ++i) {
    // The position moves past a hyphen only ahead of bytes 4, 6, 8 and 10. Byte 4 is due after the
    // brace and 8 digits, so text[9] must be the hyphen and its own digits start at 10.
    if (groupStartsAt(i) && text[at++] != '-') return false;
    if (!readByte(text, at, parsed[i])) return false;
    at += 2;
  }
  bytes_ = parsed;
  return true;
}

void FUID::print(int kind, char* out, size_t size) const {
  uint32_t l1, l2, l3, l4;
  toWords(l1, l2, l3, l4);
  char local[128];
  // The longest form takes 77 characters, so the local buffer holds each of them whole.
  if (out == nullptr) {
    out = local;
    size = sizeof local;
  }
  switch (kind) {
    case kInlineDeclaration:
      std::snprintf(out, size, "INLINE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)", l1, l2, l3, l4);
      break;
    case kDeclareDeclaration:
      std::snprintf(out, size, "DECLARE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)", l1, l2, l3, l4);
      break;
    case kFuidDeclaration:
      std::snprintf(out, size, "FUID (0x%08X, 0x%08X, 0x%08X, 0x%08X)", l1, l2, l3, l4);
      break;
    // Any other number gets the class form too.
    default:
      std::snprintf(out, size, "DECLARE_CLASS_IID (Interface, 0x%08X, 0x%08X, 0x%08X, 0x%08X)", l1,
                    l2, l3, l4);
      break;
  }
  if (out == local) std::printf("%s\n", local);
}

}  // namespace Quenhardt
