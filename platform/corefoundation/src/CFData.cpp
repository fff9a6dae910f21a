/*
 * Stores bytes as reference-counted objects, either copied into an owned vector or borrowed from
 * outside. Reads go through bytes() and length(), which hide the difference. Edits go through
 * mutableData, which yields null for immutable data so that the call does nothing. External data
 * is constructed immutable, so the editing functions can work on the vector directly.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CFDataInternal.h"

__CFData::__CFData(const UInt8* bytes, CFIndex length, bool isMutable)
    : Object(cf::kTypeData),
      isMutable(isMutable),
      owned(bytes, bytes + length),
      isExternal_(false) {}

// The nullptr_t parameter carries no value; it only tells this constructor from the copying one,
// whose arguments are otherwise of the same types.
__CFData::__CFData(const UInt8* external, CFIndex length, bool freeBytes, std::nullptr_t)
    : Object(cf::kTypeData),
      isMutable(false),
      isExternal_(true),
      external_(external),
      externalLength_(length),
      freeExternal_(freeBytes) {}

__CFData::~__CFData() {
  if (freeExternal_) std::free(const_cast<UInt8*>(external_));
}

bool __CFData::equals(const Object& other) const {
  const auto& o = static_cast<const __CFData&>(other);
  // Empty data may have a null pointer, so equal lengths of zero are settled without calling
  // memcmp.
  return length() == o.length() &&
         (length() == 0 || std::memcmp(bytes(), o.bytes(), size_t(length())) == 0);
}

CFHashCode __CFData::hash() const {
  // 64-bit FNV-1a: each byte is xored in before the multiplication. Equal bytes give equal hashes
  // whether owned or external, as a dictionary key needs; empty data keeps the starting value.
  CFHashCode h = 14695981039346656037ull;
  const UInt8* p = bytes();
  for (CFIndex i = 0; i < length(); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::string __CFData::describe() const {
  // Long data shows its first bytes only; a description is for reading.
  constexpr CFIndex kShown = 64;
  std::string text = "<CFData " + std::to_string(length()) + " bytes: ";
  // Room for two hex digits and the terminator.
  char hex[3];
  for (CFIndex i = 0; i < length() && i < kShown; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes()[i]);
    text += hex;
  }
  return text + (length() > kShown ? "...>" : ">");
}

namespace {

__CFData* mutableData(CFMutableDataRef data) {
  __CFData* d = cf::asMutable<__CFData>(data, cf::kTypeData);
  return d && d->isMutable ? d : nullptr;
}

// The caller's bytes may point into the data itself; copy them out first.
std::vector<UInt8> copyOf(const UInt8* bytes, CFIndex length) {
  return std::vector<UInt8>(bytes, bytes + length);
}

}  // namespace

CFTypeID CFDataGetTypeID(void) {
  return cf::kTypeData;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  return new __CFData(bytes, length, false);
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator) {
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  // Any deallocator but kCFAllocatorNull, the default included, means that free() gets the bytes
  // when the data dies, so they must come from malloc. With kCFAllocatorNull the caller must keep
  // them alive as long as the data.
  return new __CFData(bytes, length, bytesDeallocator != kCFAllocatorNull, nullptr);
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef theData) {
  const __CFData* d = cf::data(theData);
  return d ? new __CFData(d->bytes(), d->length(), false) : nullptr;
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) {
  return new __CFData(nullptr, 0, true);
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef theData) {
  const __CFData* d = cf::data(theData);
  return d ? new __CFData(d->bytes(), d->length(), true) : nullptr;
}

CFIndex CFDataGetLength(CFDataRef theData) {
  const __CFData* d = cf::data(theData);
  return d ? d->length() : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef theData) {
  const __CFData* d = cf::data(theData);
  return d ? d->bytes() : nullptr;
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer) {
  const __CFData* d = cf::data(theData);
  if (d == nullptr || buffer == nullptr || !cf::validRange(range, d->length()) ||
      range.length == 0) {
    return;
  }
  std::memcpy(buffer, d->bytes() + range.location, size_t(range.length));
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) {
  __CFData* d = mutableData(theData);
  // The pointer goes stale once a later edit makes the vector reallocate, so fetch it again after
  // changing the length.
  return d ? d->owned.data() : nullptr;
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
  __CFData* d = mutableData(theData);
  // Growing fills the new bytes with zeros; shrinking cuts off the end.
  if (d != nullptr && length >= 0) d->owned.resize(size_t(length), 0);
}

void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
  __CFData* d = mutableData(theData);
  if (d != nullptr && extraLength > 0) d->owned.resize(d->owned.size() + size_t(extraLength), 0);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) {
  __CFData* d = mutableData(theData);
  if (d == nullptr || bytes == nullptr || length <= 0) return;
  const std::vector<UInt8> tail = copyOf(bytes, length);
  d->owned.insert(d->owned.end(), tail.begin(), tail.end());
}

void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes,
                        CFIndex newLength) {
  __CFData* d = mutableData(theData);
  if (d == nullptr || !cf::validRange(range, d->length()) || newLength < 0 ||
      (newBytes == nullptr && newLength > 0)) {
    return;
  }
  const std::vector<UInt8> replacement =
      newLength ? copyOf(newBytes, newLength) : std::vector<UInt8>();
  // For bytes A B C D, range {1, 2} and replacement X Y Z, the erase leaves A D and the insert
  // gives A X Y Z D. The erase invalidates first, so the insert position is computed anew from
  // begin().
  auto first = d->owned.begin() + range.location;
  d->owned.erase(first, first + range.length);
  d->owned.insert(d->owned.begin() + range.location, replacement.begin(), replacement.end());
}

void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) {
  CFDataReplaceBytes(theData, range, nullptr, 0);
}
