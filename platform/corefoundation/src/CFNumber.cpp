/*
 * Implements CFNumber and CFBoolean. A number is stored as a 128-bit integer or a double, with the
 * requested type reduced to a fixed-size one. CFNumberCreate loads the caller's bytes into one of
 * these forms, and CFNumberGetValue converts back, reporting whether the value survived exactly.
 * Comparison works across both forms without rounding, and equality and hashing follow it, so 1
 * and 1.0 are equal and hash alike.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "CFNumberInternal.h"

namespace {

CFComparisonResult order(auto a, auto b) {
  if (a < b) return kCFCompareLessThan;
  return a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFComparisonResult compareReals(double a, double b) {
  // NaN sorts below other values and equal to another NaN, which keeps the order total; plain
  // comparisons would call NaN equal to everything.
  if (std::isnan(a) || std::isnan(b)) return order(!std::isnan(a), !std::isnan(b));
  return order(a, b);
}

// Exact: neither side is rounded to the other's type.
CFComparisonResult compareIntegerToReal(__int128 i, double d) {
  if (std::isnan(d)) return kCFCompareGreaterThan;
  // These bounds enclose the integers a number can hold, from -2^63 up to 2^64 - 1, so the cast
  // below stays in range.
  if (d >= 0x1p64) return kCFCompareLessThan;
  if (d < -0x1p63) return kCFCompareGreaterThan;
  const double whole = std::trunc(d);
  const __int128 w = static_cast<__int128>(whole);
  if (i != w) return order(i, w);
  // The whole parts match, so the fraction decides: 2 against 2.5 compares 0 with 0.5 and is less,
  // while -2 against -2.5 compares 0 with -0.5 and is greater.
  return order(0.0, d - whole);
}

CFComparisonResult compare(const __CFNumber& a, const __CFNumber& b) {
  if (!a.isFloat && !b.isFloat) return order(a.integer, b.integer);
  if (a.isFloat && b.isFloat) return compareReals(a.real, b.real);
  if (!a.isFloat) return compareIntegerToReal(a.integer, b.real);
  // The sides were swapped to put the integer first; negating the result, which is -1, 0 or 1,
  // swaps them back.
  return CFComparisonResult(-compareIntegerToReal(b.integer, a.real));
}

CFHashCode hashInteger(__int128 value) {
  const auto bits = static_cast<unsigned __int128>(value);
  return CFHashCode(uint64_t(bits) * 0x9E3779B97F4A7C15ull ^ uint64_t(bits >> 64));
}

// Maps the C-named types to the fixed-size type of the same width, so the callers handle six
// cases. Zero means unknown: CFNumberCreate then returns null and CFNumberGetValue false.
CFNumberType fixedType(CFNumberType type) {
  switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return kCFNumberSInt8Type;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return kCFNumberSInt16Type;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return kCFNumberSInt32Type;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return kCFNumberSInt64Type;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return kCFNumberFloat32Type;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
      return kCFNumberFloat64Type;
    default:
      return 0;
  }
}

template <typename T>
T load(const void* valuePtr) {
  T value;
  std::memcpy(&value, valuePtr, sizeof value);
  return value;
}

template <typename T>
void store(void* valuePtr, T value) {
  std::memcpy(valuePtr, &value, sizeof value);
}

template <typename T>
bool getInteger(const __CFNumber& n, void* valuePtr) {
  using Limits = std::numeric_limits<T>;
  if (!n.isFloat) {
    // Keeps the low bits when the value does not fit: 300 read as SInt8 stores 44 and returns
    // false.
    store(valuePtr, static_cast<T>(static_cast<std::make_unsigned_t<T>>(n.integer)));
    return n.integer >= Limits::min() && n.integer <= Limits::max();
  }
  const double d = n.real;
  if (std::isnan(d)) {
    store<T>(valuePtr, 0);
    return false;
  }
  const double whole = std::trunc(d);
  // The maximum of a 64-bit type has no exact double, but the minimum is a power of two, so its
  // negation is the first value too large. For SInt8 that is 128: 127.9 stores 127 and returns
  // false, and 128.0 is clamped to 127.
  const double bound = -double(Limits::min());  // 2^(bits-1), exact
  if (whole < -bound) {
    store(valuePtr, Limits::min());
    return false;
  }
  if (whole >= bound) {
    store(valuePtr, Limits::max());
    return false;
  }
  store(valuePtr, static_cast<T>(whole));
  return whole == d;
}

template <typename F>
bool getReal(const __CFNumber& n, void* valuePtr) {
  if (!n.isFloat) {
    const F value = static_cast<F>(n.integer);
    store(valuePtr, value);
    // Converting back shows whether rounding took place: 16777217 as a float becomes 16777216, so
    // this returns false.
    return static_cast<__int128>(value) == n.integer;
  }
  const double d = n.real;
  // A finite value beyond the range becomes an infinity of the same sign and counts as inexact; a
  // stored infinity skips this branch and converts exactly.
  if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<F>::max())) {
    store(valuePtr, std::copysign(std::numeric_limits<F>::infinity(), F(d)));
    return false;
  }
  const F value = static_cast<F>(d);
  store(valuePtr, value);
  return double(value) == d || std::isnan(d);
}

}  // namespace

bool __CFNumber::equals(const Object& other) const {
  return compare(*this, static_cast<const __CFNumber&>(other)) == kCFCompareEqualTo;
}

CFHashCode __CFNumber::hash() const {
  if (!isFloat) return hashInteger(integer);
  if (std::isnan(real)) return 0x7FF8;
  // A whole real must hash as the equal integer does, so it takes the integer path when in the
  // range integers can have; this also gives -0.0 the hash of 0.
  if (std::trunc(real) == real && real >= -0x1p63 && real < 0x1p64) {
    return hashInteger(static_cast<__int128>(real));
  }
  uint64_t bits;
  std::memcpy(&bits, &real, sizeof bits);
  return hashInteger(bits);
}

std::string __CFNumber::describe() const {
  char text[64];
  std::to_chars_result result;
  if (!isFloat) {
    const bool negative = integer < 0;
    // Negating as unsigned avoids overflow: for INT64_MIN the magnitude is 9223372036854775808,
    // which a signed 64-bit value cannot hold.
    auto magnitude = negative ? uint64_t(0) - uint64_t(integer) : uint64_t(integer);
    return (negative ? "-" : "") + std::to_string(magnitude);
  }
  // Formatting as float gives the shortest text that reads back as the same float, so 0.1f prints
  // as 0.1 and not with the extra digits of its double form.
  if (type == kCFNumberFloat32Type) {
    result = std::to_chars(text, text + sizeof text, float(real));
  } else {
    result = std::to_chars(text, text + sizeof text, real);
  }
  return std::string(text, result.ptr);
}

namespace cf {

CFNumberRef makeNumber(int64_t value) {
  return new __CFNumber(kCFNumberSInt64Type, __int128(value));
}

CFNumberRef makeNumber(double value) {
  return new __CFNumber(kCFNumberFloat64Type, value);
}

CFNumberRef makeUnsignedNumber(uint64_t value) {
  return new __CFNumber(kCFNumberSInt64Type, __int128(value));
}

}  // namespace cf

namespace {

const __CFBoolean gTrue(true);
const __CFBoolean gFalse(false);

__CFNumber* constantReal(double value) {
  return cf::immortal(new __CFNumber(kCFNumberFloat64Type, value));
}

}  // namespace

const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;

const CFNumberRef kCFNumberPositiveInfinity = constantReal(HUGE_VAL);
const CFNumberRef kCFNumberNegativeInfinity = constantReal(-HUGE_VAL);
const CFNumberRef kCFNumberNaN = constantReal(std::numeric_limits<double>::quiet_NaN());

CFTypeID CFBooleanGetTypeID(void) {
  return cf::kTypeBoolean;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  const __CFBoolean* b = cf::as<__CFBoolean>(boolean, cf::kTypeBoolean);
  return b && b->value;
}

CFTypeID CFNumberGetTypeID(void) {
  return cf::kTypeNumber;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
  if (valuePtr == nullptr) return nullptr;
  const CFNumberType type = fixedType(theType);
  switch (type) {
    case kCFNumberSInt8Type:
      return new __CFNumber(type, __int128(load<int8_t>(valuePtr)));
    case kCFNumberSInt16Type:
      return new __CFNumber(type, __int128(load<int16_t>(valuePtr)));
    case kCFNumberSInt32Type:
      return new __CFNumber(type, __int128(load<int32_t>(valuePtr)));
    case kCFNumberSInt64Type:
      return new __CFNumber(type, __int128(load<int64_t>(valuePtr)));
    case kCFNumberFloat32Type:
      return new __CFNumber(type, double(load<float>(valuePtr)));
    case kCFNumberFloat64Type:
      return new __CFNumber(type, load<double>(valuePtr));
    default:
      return nullptr;
  }
}

CFNumberType CFNumberGetType(CFNumberRef number) {
  const __CFNumber* n = cf::number(number);
  return n ? n->type : 0;
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
  switch (CFNumberGetType(number)) {
    case kCFNumberSInt8Type:
      return 1;
    case kCFNumberSInt16Type:
      return 2;
    case kCFNumberSInt32Type:
    case kCFNumberFloat32Type:
      return 4;
    case kCFNumberSInt64Type:
    case kCFNumberFloat64Type:
      return 8;
    default:
      return 0;
  }
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  const __CFNumber* n = cf::number(number);
  return n && n->isFloat;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  const __CFNumber* n = cf::number(number);
  // Here, and for an unknown type, the caller's buffer is left untouched; a lossy conversion also
  // returns false but has written a value.
  if (n == nullptr || valuePtr == nullptr) return false;
  switch (fixedType(theType)) {
    case kCFNumberSInt8Type:
      return getInteger<int8_t>(*n, valuePtr);
    case kCFNumberSInt16Type:
      return getInteger<int16_t>(*n, valuePtr);
    case kCFNumberSInt32Type:
      return getInteger<int32_t>(*n, valuePtr);
    case kCFNumberSInt64Type:
      return getInteger<int64_t>(*n, valuePtr);
    case kCFNumberFloat32Type:
      return getReal<float>(*n, valuePtr);
    case kCFNumberFloat64Type:
      return getReal<double>(*n, valuePtr);
    default:
      return false;
  }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*) {
  const __CFNumber* a = cf::number(number);
  const __CFNumber* b = cf::number(otherNumber);
  // A reference that is not a number sorts below a number, and two such references are equal.
  if (a == nullptr || b == nullptr) return order(a != nullptr, b != nullptr);
  return compare(*a, *b);
}
