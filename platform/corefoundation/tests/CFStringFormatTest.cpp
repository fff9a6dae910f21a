/*
 * Runs Core Foundation's printf-style formatter over tables of calls and compares the output, read
 * back as UTF-8, with literal text. A table row does its formatting while the array is being
 * built, and expectAll then walks the finished array, so a mismatch is reported by row index.
 * Later tests format under a locale with a decimal comma, and call the append and create entry
 * points directly instead of going through the format helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "CFTestSupport.h"
#include "DecimalCommaLocale.h"

namespace {

// Forwards its arguments untouched as a va_list, so the C promotions apply and a row has to pass
// the type its conversion reads: a long long for %lld, a size_t for %zu. The format text is
// decoded as UTF-8, which lets a row put non-ASCII characters between conversions.
Owned<CFStringRef> format(const char* text, ...) {
  Owned<CFStringRef> f = makeString(text);
  va_list args;
  va_start(args, text);
  Owned<CFStringRef> result(
      CFStringCreateWithFormatAndArguments(kCFAllocatorDefault, nullptr, f.get(), args));
  va_end(args);
  return result;
}

// Owns the formatted string, which therefore lives as long as the table in the test body.
struct FormatCase {
  const char* expected;
  Owned<CFStringRef> actual;
};

// Uses EXPECT so one bad row doesn't hide the rest. A formatter that returned null shows up as
// "<null>" in the mismatch.
void expectAll(const FormatCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(utf8(cases[i].actual.get()), cases[i].expected) << "case " << i;
  }
}

TEST(CFString_Format, Integers) {
  const FormatCase cases[] = {
      {"42", format("%d", 42)},
      {"-7", format("%i", -7)},
      {"[   42]", format("[%5d]", 42)},
      {"[42   ]", format("[%-5d]", 42)},
      {"[00042]", format("[%05d]", 42)},
      {"[-0042]", format("[%05d]", -42)},
      {"+42 |  42", format("%+d | % d", 42, 42)},
      {"[  007]", format("[%5.3d]", 7)},
      {"[]", format("[%.0d]", 0)},
      {"ff FF 0xff 0", format("%x %X %#x %#x", 255, 255, 255, 0)},
      {"17 017 0", format("%o %#o %#o", 15, 15, 0)},
      {"4294967295", format("%u", 0xFFFFFFFFu)},
      {"-9223372036854775808", format("%lld", std::numeric_limits<long long>::min())},
      {"18446744073709551615", format("%llu", std::numeric_limits<unsigned long long>::max())},
      {"-5 5", format("%ld %lu", -5L, 5UL)},
      {"123", format("%zu", size_t(123))},
      {"ff", format("%hhx", 0x1FF)},
      {"4464", format("%hd", 70000)},
      {"-1", format("%hhd", 255)},
      {"[    9]", format("[%*d]", 5, 9)},
      {"[9    ]", format("[%*d]", -5, 9)},
      {"7 8", format("%qd %jd", 7LL, intmax_t(8))},
  };
  expectAll(cases, std::size(cases));
}

// %g goes to exponent form when the decimal exponent is below -4 or reaches the precision, 6 by
// default: 0.0001 stays fixed, 0.00001 becomes 1e-05. 2.5 is an exact tie, so %.0f rounds it to
// the even 2. The zero flag doesn't apply to infinity, which is padded with spaces.
TEST(CFString_Format, FloatingPoint) {
  const double inf = std::numeric_limits<double>::infinity();
  const FormatCase cases[] = {
      {"3.141590", format("%f", 3.14159)},
      {"3.14", format("%.2f", 3.14159)},
      {"[     3.142]", format("[%10.3f]", 3.14159)},
      {"[2.5     ]", format("[%-8.1f]", 2.5)},
      {"[-0002.50]", format("[%08.2f]", -2.5)},
      {"+1.0", format("%+.1f", 1.0)},
      {"3.", format("%#.0f", 3.0)},
      {"2", format("%.0f", 2.5)},
      {"1.234568e+05", format("%e", 123456.789)},
      {"1.23E-07", format("%.2E", 1.23e-7)},
      {"0.0001 1e-05", format("%g %g", 0.0001, 0.00001)},
      {"1.23457e+08 100000", format("%g %g", 123456789.0, 100000.0)},
      {"2.50000", format("%#g", 2.5)},
      {"1E+10", format("%G", 1e10)},
      {"0", format("%g", 0.0)},
      {"0x1.8p+1", format("%a", 3.0)},
      {"inf -inf INF", format("%f %f %F", inf, -inf, inf)},
      {"[  inf]", format("[%05f]", inf)},
      {"nan", format("%f", std::nan(""))},
      {"1.50", format("%.*f", 2, 1.5)},
      {"2.5", format("%Lg", 2.5L)},
      {"100000000000000000000.000000", format("%f", 1e20)},
  };
  expectAll(cases, std::size(cases));
}

// Width and precision of %@ count characters, not UTF-8 bytes: the four-character word takes three
// spaces to fill %7@, and %.2@ keeps its first two characters, which are three bytes.
TEST(CFString_Format, TextAndObjects) {
  Owned<CFStringRef> word = makeString("w\xC3\xB6rd");
  Owned<CFNumberRef> number = makeInt(42);
  Owned<CFNumberRef> real = makeDouble(2.5);
  const void* items[] = {number.get(), word.get()};
  Owned<CFArrayRef> array(CFArrayCreate(kCFAllocatorDefault, items, 2, &kCFTypeArrayCallBacks));
  // The closing zero ends the text for %S, which gets no length.
  const UniChar wide[] = {'h', 0x00E9, 0};
  const FormatCase cases[] = {
      {"w\xC3\xB6rd", format("%@", word.get())},
      {"42 2.5", format("%@ %@", number.get(), real.get())},
      {"(null) (null)", format("%@ %s", nullptr, static_cast<const char*>(nullptr))},
      {"true", format("%@", kCFBooleanTrue)},
      {"(42, w\xC3\xB6rd)", format("%@", array.get())},
      {"[   w\xC3\xB6rd]", format("[%7@]", word.get())},
      {"[w\xC3\xB6]", format("[%.2@]", word.get())},
      {"plain text", format("plain text")},
      {"abc", format("%s", "abc")},
      {"[ab]", format("[%.2s]", "abcdef")},
      {"[   ab]", format("[%5s]", "ab")},
      {"[ab   ]", format("[%-5s]", "ab")},
      {"caf\xC3\xA9", format("%s", "caf\xC3\xA9")},
      {"A", format("%c", 'A')},
      {"\xE2\x82\xAC h\xC3\xA9", format("%C %S", 0x20AC, wide)},
      {"0x0 0x1f", format("%p %p", nullptr, reinterpret_cast<void*>(0x1F))},
      {"100%", format("%d%%", 100)},
      {"\xE2\x82\xAC 5", format("\xE2\x82\xAC %d", 5)},
      // An unknown conversion ends argument reading; the rest stays as written.
      {"1 %y %d", format("%d %y %d", 1, 2)},
      {"50%", format("50%")},
  };
  expectAll(cases, std::size(cases));
}

TEST(CFString_Format, IgnoresTheProcessLocale) {
  Owned<CFNumberRef> real = makeDouble(1.5);
  Owned<CFStringRef> text;
  {
    DecimalCommaLocale comma;
    // Without a decimal comma in force the comparison below would pass and prove nothing, so the
    // test stops here.
    ASSERT_TRUE(comma.active())
        << "no locale with a decimal comma; scripts/setup makes de_DE.UTF-8";
    // Fixed, general and exponent forms and a number object go through one call, since each could
    // pick up the locale's comma separately.
    text = format("%.2f %g %e %@", 2.5, 0.25, 1.0, real.get());
  }
  EXPECT_EQ(utf8(text.get()), "2.50 0.25 1.000000e+00 1.5");
}

TEST(CFString_Format, AppendsToMutableStringsOnly) {
  // A maximum length of 0 means no limit.
  Owned<CFMutableStringRef> s(CFStringCreateMutable(kCFAllocatorDefault, 0));
  CFStringAppendFormat(s.get(), nullptr, CFSTR("%d-"), 1);
  CFStringAppendFormat(s.get(), nullptr, CFSTR("%@"), CFSTR("two"));
  EXPECT_EQ(utf8(s.get()), "1-two");

  Owned<CFStringRef> fixed = makeString("fixed");
  // The cast only gets past the compiler; the object is still immutable, and the append must leave
  // it as it was.
  CFStringAppendFormat(const_cast<CFMutableStringRef>(fixed.get()), nullptr, CFSTR("%d"), 3);
  EXPECT_EQ(utf8(fixed.get()), "fixed");

  Owned<CFStringRef> made(
      CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("<%s:%u>"), "x", 9u));
  EXPECT_EQ(utf8(made.get()), "<x:9>");
  EXPECT_EQ(CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, nullptr), nullptr);
}

}  // namespace
