#pragma once
// CFNumber's and CFBoolean's objects, for the property-list code.

#include <CoreFoundation/CFNumber.h>

#include <cstdint>

#include "CFRuntime.h"

struct __CFNumber final : cf::Object {
  // Integers are kept as 128 bits, so every SInt64 and every UInt64 fits.
  __CFNumber(CFNumberType type, __int128 value)
      : Object(cf::kTypeNumber), type(type), isFloat(false), integer(value) {}
  __CFNumber(CFNumberType type, double value)
      : Object(cf::kTypeNumber), type(type), isFloat(true), real(value) {}

  bool equals(const Object& other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;

  const CFNumberType type;  // one of the fixed-size types
  const bool isFloat;
  const __int128 integer = 0;
  const double real = 0;
};

struct __CFBoolean final : cf::Object {
  explicit __CFBoolean(bool value) : Object(cf::kTypeBoolean), value(value) { makeImmortal(); }
  std::string describe() const override { return value ? "true" : "false"; }
  const bool value;
};

namespace cf {

inline const __CFNumber* number(CFTypeRef ref) {
  return as<__CFNumber>(ref, kTypeNumber);
}

CFNumberRef makeNumber(int64_t value);
CFNumberRef makeNumber(double value);
// Values above INT64_MAX stay unsigned; they read back as kCFNumberSInt64Type.
CFNumberRef makeUnsignedNumber(uint64_t value);

}  // namespace cf
