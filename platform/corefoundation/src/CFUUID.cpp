/*
 * Implements UUID objects as sixteen immutable bytes, with conversions to and from text and the
 * plain byte struct. The create functions fill a byte array from random words, arguments or parsed
 * digits and wrap it in a new object that the caller owns. Constant UUIDs come instead from a
 * process-wide table behind a mutex, which keeps one shared object per byte value. Text is written
 * in upper case but read in either case.
 */
#include <CoreFoundation/CFUUID.h>

#include <array>
#include <cstring>
#include <map>
#include <random>

#include "CFRuntime.h"
#include "CFStringInternal.h"

using Bytes = std::array<UInt8, 16>;

struct __CFUUID final : cf::Object {
  explicit __CFUUID(const Bytes& bytes) : Object(cf::kTypeUUID), bytes(bytes) {}

  // The cast is unchecked, so other must already be known to be a UUID.
  bool equals(const Object& other) const override {
    return bytes == static_cast<const __CFUUID&>(other).bytes;
  }
  CFHashCode hash() const override {
    CFHashCode h;
    // Equal UUIDs hash alike because only their bytes take part. Starting at byte 8 leaves room
    // for a hash of at most 8 bytes.
    std::memcpy(&h, bytes.data() + 8, sizeof h);
    return h;
  }
  std::string describe() const override;

  const Bytes bytes;
};

namespace {

// Indexes in the 36-character form, which must agree with text(): the hyphen before byte 6, for
// example, follows 12 digits and one hyphen, so it lands at 13.
constexpr int kHyphens[] = {8, 13, 18, 23};

std::string text(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

int hexValue(UniChar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Constants {
  std::mutex lock;
  std::map<Bytes, const __CFUUID*> uuids;
};

// Never destroyed, so constants stay valid during exit.
Constants& constants() {
  static auto* table = new Constants;
  return *table;
}

const __CFUUID* uuid(CFTypeRef ref) {
  return cf::as<__CFUUID>(ref, cf::kTypeUUID);
}

}  // namespace

std::string __CFUUID::describe() const {
  return text(bytes);
}

CFTypeID CFUUIDGetTypeID(void) {
  return cf::kTypeUUID;
}

CFUUIDRef CFUUIDCreate(CFAllocatorRef) {
  static std::mutex lock;
  static auto* device = new std::random_device;  // never destroyed, like the constants
  Bytes bytes;
  {
    // One random device serves all threads, so its reads are serialized.
    std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < bytes.size(); i += 4) {
      const unsigned int word = (*device)();
      std::memcpy(bytes.data() + i, &word, 4);
    }
  }
  // Only the marked bits change and the rest stay random: 0xAB in byte 6 becomes 0x4B, and 0xFF in
  // byte 8 becomes 0xBF.
  bytes[6] = UInt8((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = UInt8((bytes[8] & 0x3F) | 0x80);  // variant 1
  return new __CFUUID(bytes);
}

CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3,
                                UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8,
                                UInt8 byte9, UInt8 byte10, UInt8 byte11, UInt8 byte12, UInt8 byte13,
                                UInt8 byte14, UInt8 byte15) {
  return new __CFUUID(Bytes{byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9,
                            byte10, byte11, byte12, byte13, byte14, byte15});
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef uuidStr) {
  const __CFString* s = cf::string(uuidStr);
  if (s == nullptr || s->text.size() != 36) return nullptr;
  for (int at : kHyphens) {
    if (s->text[size_t(at)] != '-') return nullptr;
  }
  Bytes bytes;
  size_t pos = 0;
  for (UInt8& byte : bytes) {
    // Each group has an even number of digits, so a hyphen can only stand where a byte would
    // start. One anywhere else reaches hexValue, which gives -1 and refuses the text.
    if (s->text[pos] == '-') ++pos;
    const int high = hexValue(s->text[pos]);
    const int low = hexValue(s->text[pos + 1]);
    if (high < 0 || low < 0) return nullptr;
    byte = UInt8(high << 4 | low);
    pos += 2;
  }
  return new __CFUUID(bytes);
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  Bytes b;
  static_assert(sizeof bytes == sizeof b);
  std::memcpy(b.data(), &bytes, sizeof b);
  return new __CFUUID(b);
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
  const __CFUUID* u = ::uuid(uuid);
  return u ? cf::makeString(text(u->bytes)) : nullptr;
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2,
                                         UInt8 byte3, UInt8 byte4, UInt8 byte5, UInt8 byte6,
                                         UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                         UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                         UInt8 byte15) {
  const Bytes bytes{byte0, byte1, byte2,  byte3,  byte4,  byte5,  byte6,  byte7,
                    byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15};
  Constants& table = constants();
  std::lock_guard<std::mutex> hold(table.lock);
  // The reference points into the map, and a first lookup inserts null. Holding the lock from
  // lookup to assignment keeps two threads from making different objects for the same bytes.
  const __CFUUID*& constant = table.uuids[bytes];
  if (constant == nullptr) constant = cf::immortal(new __CFUUID(bytes));
  return constant;
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  CFUUIDBytes bytes{};
  // The result stays all zero when the reference yields no UUID.
  if (const __CFUUID* u = ::uuid(uuid)) std::memcpy(&bytes, u->bytes.data(), sizeof bytes);
  return bytes;
}
