/*
 * Checks number objects across their types: conversion with loss reporting, stored type and size,
 * comparison, hashing and printed form, and finally the boolean constants. Table rows give their
 * values as long double; make() narrows a value to the C type of the row and creates the number,
 * and read() fetches it back as another type and widens it again. This lets one loop cover integer
 * and floating types alike. Rules that ordinary equality cannot express, such as those for NaN,
 * are checked outside the tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "CFTestSupport.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A number of type made from value converted to that type's C type.
Owned<CFNumberRef> make(CFNumberType type, long double value) {
  // Every member starts at the same address, so one pointer serves all types, and the number reads
  // as many bytes as its type needs.
  union {
    int8_t i8;
    int16_t i16;
    int32_t i32;
    int64_t i64;
    float f;
    double d;
  } v;
  switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      v.i8 = int8_t(value);
      break;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      v.i16 = int16_t(value);
      break;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      v.i32 = int32_t(value);
      break;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      v.f = float(value);
      break;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
      v.d = double(value);
      break;
    // The remaining types used here, such as long long and CFIndex, are 64-bit integers.
    default:
      v.i64 = int64_t(value);
      break;
  }
  return Owned<CFNumberRef>(CFNumberCreate(kCFAllocatorDefault, type, &v));
}

// The value read back as type, widened for comparison.
template <typename T>
T as(const unsigned char* buffer) {
  T value;
  // Copying the bytes avoids reading the buffer through a pointer of another type. The buffer must
  // hold at least sizeof(T) bytes.
  std::memcpy(&value, buffer, sizeof value);
  return value;
}

// Sets exact to what CFNumberGetValue returns. False means that the value changed on the way, not
// that nothing was written, so the converted value is returned in both cases.
long double read(CFNumberRef number, CFNumberType type, bool& exact) {
  // Eight bytes hold the widest type, and the zero fill keeps bytes the call does not write
  // defined.
  unsigned char buffer[8] = {};
  exact = CFNumberGetValue(number, type, buffer);
  switch (CFNumberType(type)) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return as<int8_t>(buffer);
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return as<int16_t>(buffer);
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return as<int32_t>(buffer);
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return as<float>(buffer);
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
      return as<double>(buffer);
    default:
      return static_cast<long double>(as<int64_t>(buffer));
  }
}

struct ConversionCase {
  const char* name;
  CFNumberType from;
  long double value;
  CFNumberType to;
  long double expected;
  bool exact;
};

TEST(CFNumber_GetValue, ConvertsAndReportsLoss) {
  // Needs a long double with a 64-bit mantissa, as on x86: in a plain double 2^63-1 would round up
  // to 2^63 before the test began.
  const long double int64Max = std::numeric_limits<int64_t>::max();
  // Integers that are too wide keep their low bits: 300 is 0x12C, whose low byte 0x2C is 44; -129
  // ends in 0x7F, which is 127; and 2^40 has 32 zero low bits. Doubles are cut towards zero and
  // stop at the limits of the integer type, so 1e20 gives INT32_MAX. Integers beyond the mantissa
  // round to the nearest value, ties to even: 2^53+1 becomes 2^53. Each of these reports loss.
  // Float to double is exact, as every float is also a double.
  const ConversionCase cases[] = {
      {"fits", kCFNumberSInt32Type, 100, kCFNumberSInt8Type, 100, true},
      {"negative fits", kCFNumberSInt32Type, -1, kCFNumberSInt8Type, -1, true},
      {"too wide keeps low bits", kCFNumberSInt32Type, 300, kCFNumberSInt8Type, 44, false},
      {"negative too wide", kCFNumberSInt32Type, -129, kCFNumberSInt8Type, 127, false},
      {"int64 max to double", kCFNumberSInt64Type, int64Max, kCFNumberFloat64Type, 0x1p63L, false},
      {"2^53 to double", kCFNumberSInt64Type, 0x1p53L, kCFNumberFloat64Type, 0x1p53L, true},
      {"2^53+1 to double", kCFNumberSInt64Type, 0x1p53L + 1, kCFNumberFloat64Type, 0x1p53L, false},
      {"2^24+1 to float", kCFNumberSInt32Type, 16777217, kCFNumberFloat32Type, 16777216, false},
      {"fraction truncates", kCFNumberFloat64Type, 3.7, kCFNumberSInt32Type, 3, false},
      {"negative fraction", kCFNumberFloat64Type, -3.7, kCFNumberSInt32Type, -3, false},
      {"whole double", kCFNumberFloat64Type, 2.0, kCFNumberSInt16Type, 2, true},
      {"saturates high", kCFNumberFloat64Type, 1e20, kCFNumberSInt32Type, INT32_MAX, false},
      {"saturates low", kCFNumberFloat64Type, -1e20, kCFNumberSInt32Type, INT32_MIN, false},
      {"2^63 saturates int64", kCFNumberFloat64Type, 0x1p63L, kCFNumberSInt64Type, int64Max, false},
      {"nan becomes zero", kCFNumberFloat64Type, kNaN, kCFNumberSInt32Type, 0, false},
      {"double to float lossy", kCFNumberFloat64Type, 0.1, kCFNumberFloat32Type, 0.1f, false},
      {"double to float exact", kCFNumberFloat64Type, 0.5, kCFNumberFloat32Type, 0.5, true},
      {"double too big for float", kCFNumberFloat64Type, 1e300, kCFNumberFloat32Type, kInf, false},
      {"float to double", kCFNumberFloat32Type, 0.1f, kCFNumberFloat64Type, 0.1f, true},
      {"char", kCFNumberCharType, -5, kCFNumberSInt64Type, -5, true},
      {"long long to int", kCFNumberLongLongType, 1LL << 40, kCFNumberIntType, 0, false},
      {"CFIndex", kCFNumberCFIndexType, -3, kCFNumberNSIntegerType, -3, true},
      {"CGFloat to float type", kCFNumberCGFloatType, 1.25, kCFNumberFloatType, 1.25, true},
  };
  for (const ConversionCase& c : cases) {
    Owned<CFNumberRef> n = make(c.from, c.value);
    // Stops the test here, since read() below would otherwise work on a null number.
    ASSERT_NE(n, nullptr) << c.name;
    bool exact = false;
    const long double got = read(n.get(), c.to, exact);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(exact, c.exact) << c.name;
  }
  // Kept out of the table because NaN is not equal to itself and EXPECT_EQ would fail. Between
  // floating types NaN counts as exact, unlike NaN to integer, which gives 0 with loss.
  Owned<CFNumberRef> nan = make(kCFNumberFloat64Type, kNaN);
  bool exact = false;
  EXPECT_TRUE(std::isnan(read(nan.get(), kCFNumberFloat32Type, exact)));
  EXPECT_TRUE(exact);
}

TEST(CFNumber_Type, ReportsTheFixedSizeType) {
  // Names such as char, int or CFIndex are not remembered: the number reports the fixed-size type
  // of the same width. The 8-byte row for long assumes a platform with 64-bit long.
  const struct {
    CFNumberType created;
    CFNumberType reported;
    CFIndex size;
    bool isFloat;
  } cases[] = {
      {kCFNumberSInt8Type, kCFNumberSInt8Type, 1, false},
      {kCFNumberCharType, kCFNumberSInt8Type, 1, false},
      {kCFNumberShortType, kCFNumberSInt16Type, 2, false},
      {kCFNumberIntType, kCFNumberSInt32Type, 4, false},
      {kCFNumberLongType, kCFNumberSInt64Type, 8, false},
      {kCFNumberLongLongType, kCFNumberSInt64Type, 8, false},
      {kCFNumberCFIndexType, kCFNumberSInt64Type, 8, false},
      {kCFNumberNSIntegerType, kCFNumberSInt64Type, 8, false},
      {kCFNumberFloatType, kCFNumberFloat32Type, 4, true},
      {kCFNumberFloat32Type, kCFNumberFloat32Type, 4, true},
      {kCFNumberDoubleType, kCFNumberFloat64Type, 8, true},
      {kCFNumberCGFloatType, kCFNumberFloat64Type, 8, true},
  };
  for (const auto& c : cases) {
    Owned<CFNumberRef> n = make(c.created, 1);
    EXPECT_EQ(CFNumberGetType(n.get()), c.reported) << c.created;
    EXPECT_EQ(CFNumberGetByteSize(n.get()), c.size) << c.created;
    EXPECT_EQ(bool(CFNumberIsFloatType(n.get())), c.isFloat) << c.created;
    EXPECT_EQ(CFGetTypeID(n.get()), CFNumberGetTypeID());
  }
  const int value = 1;
  // 0 and 17 lie just outside the valid type numbers, 1 to 16. Both are refused, as is a null
  // value pointer.
  EXPECT_EQ(CFNumberCreate(kCFAllocatorDefault, 0, &value), nullptr);
  EXPECT_EQ(CFNumberCreate(kCFAllocatorDefault, 17, &value), nullptr);
  EXPECT_EQ(CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, nullptr), nullptr);
}

TEST(CFNumber_Compare, OrdersByValueAcrossKinds) {
  // Values must be compared without first turning integers into doubles: 2^63-1 would round up to
  // 2^63 and seem equal to it. Float 0.1 is about 0.1000000015, so it sorts above double 0.1. NaN
  // sorts below every number and equals itself, which gives sorting a complete order.
  const struct {
    const char* name;
    CFNumberType aType;
    long double a;
    CFNumberType bType;
    long double b;
    CFComparisonResult expected;
  } cases[] = {
      {"int equals double", kCFNumberSInt32Type, 1, kCFNumberFloat64Type, 1.0, kCFCompareEqualTo},
      {"int below fraction", kCFNumberSInt32Type, 1, kCFNumberFloat64Type, 1.5, kCFCompareLessThan},
      {"negative fraction", kCFNumberSInt32Type, -1, kCFNumberFloat64Type, -1.5,
       kCFCompareGreaterThan},
      {"zero and minus zero", kCFNumberFloat64Type, 0.0, kCFNumberFloat64Type, -0.0,
       kCFCompareEqualTo},
      {"int64 max below 2^63", kCFNumberSInt64Type, std::numeric_limits<int64_t>::max(),
       kCFNumberFloat64Type, 0x1p63L, kCFCompareLessThan},
      {"float and double", kCFNumberFloat32Type, 0.5, kCFNumberFloat64Type, 0.5, kCFCompareEqualTo},
      {"float 0.1 is not double 0.1", kCFNumberFloat32Type, 0.1, kCFNumberFloat64Type, 0.1,
       kCFCompareGreaterThan},
      {"nan sorts first", kCFNumberFloat64Type, kNaN, kCFNumberSInt8Type, -100, kCFCompareLessThan},
      {"nan equals nan", kCFNumberFloat64Type, kNaN, kCFNumberFloat64Type, kNaN, kCFCompareEqualTo},
      {"infinity above all ints", kCFNumberFloat64Type, kInf, kCFNumberSInt64Type,
       std::numeric_limits<int64_t>::max(), kCFCompareGreaterThan},
      {"widths", kCFNumberSInt8Type, 5, kCFNumberSInt64Type, 6, kCFCompareLessThan},
  };
  for (const auto& c : cases) {
    Owned<CFNumberRef> a = make(c.aType, c.a);
    Owned<CFNumberRef> b = make(c.bType, c.b);
    EXPECT_EQ(CFNumberCompare(a.get(), b.get(), nullptr), c.expected) << c.name;
    // Swapping the arguments must negate the result, for NaN as well.
    EXPECT_EQ(CFNumberCompare(b.get(), a.get(), nullptr), -c.expected) << c.name;
    const bool equal = c.expected == kCFCompareEqualTo;
    EXPECT_EQ(bool(CFEqual(a.get(), b.get())), equal) << c.name;
    // Equality crosses types, so the hash must too: integer 1 and double 1.0 need the same hash,
    // or a dictionary could not find one by the other. The same goes for 0.0 and -0.0.
    if (equal) {
      EXPECT_EQ(CFHash(a.get()), CFHash(b.get())) << c.name;
    }
  }
}

TEST(CFNumber_Description, ShowsTheValue) {
  // Float 0.1 must print as "0.1", not with the extra digits it shows when widened to double. The
  // smallest int64 is included because its magnitude does not fit in an int64.
  const struct {
    CFNumberType type;
    long double value;
    const char* text;
  } cases[] = {
      {kCFNumberSInt32Type, 42, "42"},
      {kCFNumberSInt64Type, std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {kCFNumberFloat64Type, 2.5, "2.5"},
      {kCFNumberFloat64Type, 0.1, "0.1"},
      {kCFNumberFloat32Type, 0.1, "0.1"},
      {kCFNumberFloat64Type, 1e300, "1e+300"},
  };
  // The temporary number lives until the whole check is done, so the borrowed pointer stays valid.
  for (const auto& c : cases) EXPECT_EQ(description(make(c.type, c.value).get()), c.text);
  EXPECT_EQ(description(kCFNumberNaN), "nan");
  EXPECT_EQ(description(kCFNumberNegativeInfinity), "-inf");
}

TEST(CFBoolean_Value, ConstantsAreImmortalAndDistinctFromNumbers) {
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
  EXPECT_NE(CFBooleanGetTypeID(), CFNumberGetTypeID());
  EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
  // A boolean never equals a number, not even true and 1.
  EXPECT_FALSE(CFEqual(kCFBooleanTrue, make(kCFNumberIntType, 1).get()));
  const CFIndex count = CFGetRetainCount(kCFBooleanTrue);
  // The release comes before the retain, so a constant that really counted references could be
  // destroyed here.
  CFRelease(kCFBooleanTrue);
  CFRetain(kCFBooleanTrue);
  EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), count);
  EXPECT_EQ(description(kCFBooleanFalse), "false");
  // A number passed as a boolean gives false even though its value is 1.
  EXPECT_FALSE(CFBooleanGetValue(reinterpret_cast<CFBooleanRef>(make(kCFNumberIntType, 1).get())));
}

}  // namespace
