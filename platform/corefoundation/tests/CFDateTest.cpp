/*
 * Checks the current absolute time and the date objects built on such times. The clock tests
 * switch the process to a virtual clock, advance it by known amounts and compare readings before
 * and after, then switch back to the real clock so that later tests do not inherit the virtual
 * one. The date tests run through tables of fixed times, create dates from them and check order,
 * equality, hash, interval and printed form. Times are seconds counted from the start of 2001, so
 * earlier moments are negative.
 */
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFString.h>
#include <PlatformClock/PlatformClock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace clk = platform::clock;

namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kS = 1'000'000'000;

// Yields "?" when the text cannot be converted or does not fit in 128 bytes with its terminator,
// so a failed conversion shows up as a readable mismatch.
std::string text(CFStringRef string) {
  char buffer[128];
  return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "?";
}

TEST(CFAbsoluteTime, StartsAtTheWallClockAndMovesExactlyWithTheVirtualClock) {
  clk::useVirtualClock();
  // The system clock counts from 1970; subtracting the constant moves the reading to the 2001
  // epoch.
  const double wall =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
      kCFAbsoluteTimeIntervalSince1970;
  const CFAbsoluteTime first = CFAbsoluteTimeGetCurrent();
  EXPECT_NEAR(first, wall, 5.0);
  EXPECT_EQ(CFAbsoluteTimeGetCurrent(), first) << "moves only when the clock is advanced";

  struct Step {
    uint64_t nanos;
    double seconds;
  };
  // The 1000 ns step is 1e-6 s, four times the tolerance below, so a lost step of that size would
  // still fail.
  const Step steps[] = {
      {1500 * kMs, 1.5}, {3600 * kS, 3600.0}, {kMs, 0.001}, {1000, 1e-6}, {0, 0.0}};
  for (const Step& step : steps) {
    const CFAbsoluteTime before = CFAbsoluteTimeGetCurrent();
    clk::advance(step.nanos);
    // Absolute times of today resolve about 0.12 us, so two of them differ by that at most.
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - before, step.seconds, 2.5e-7) << step.nanos << " ns";
  }
  clk::useRealClock();
}

TEST(CFAbsoluteTime, ReadOnTheRealClockFirstDoesNotSkewVirtualTimes) {
  clk::useRealClock();
  // This reading must come before the switch: a start value kept from the first use would then
  // show up in the virtual reading.
  const CFAbsoluteTime real = CFAbsoluteTimeGetCurrent();
  clk::useVirtualClock();
  EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), real, 5.0);
  clk::useRealClock();
}

struct CompareCase {
  CFAbsoluteTime a;
  CFAbsoluteTime b;
  CFComparisonResult order;
};

TEST(CFDate, CompareEqualAndHashFollowTheAbsoluteTime) {
  // 0.0 and -0.0 differ in their bits yet must be equal and hash alike. Doubles near 7.3e8 lie
  // about 1.2e-7 apart, so a difference of 1e-6 survives in the fourth case.
  const CompareCase cases[] = {
      {0.0, 0.0, kCFCompareEqualTo},
      {0.0, -0.0, kCFCompareEqualTo},
      {-1.0, 1.0, kCFCompareLessThan},
      {7.3e8, 7.3e8 - 1e-6, kCFCompareGreaterThan},
      {-978307200.0, 7.3e8, kCFCompareLessThan},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    CFDateRef a = CFDateCreate(kCFAllocatorDefault, c.a);
    CFDateRef b = CFDateCreate(kCFAllocatorDefault, c.b);
    EXPECT_EQ(CFGetTypeID(a), CFDateGetTypeID());
    EXPECT_EQ(CFDateGetAbsoluteTime(a), c.a);
    EXPECT_EQ(CFDateCompare(a, b, nullptr), c.order);
    // The three results are -1, 0 and 1, so swapping the dates negates the order.
    EXPECT_EQ(CFDateCompare(b, a, nullptr), -c.order);
    EXPECT_EQ(bool(CFEqual(a, b)), c.order == kCFCompareEqualTo);
    // Unequal dates may share a hash, so hashes are compared for equal pairs only.
    if (c.order == kCFCompareEqualTo) {
      EXPECT_EQ(CFHash(a), CFHash(b));
    }
    EXPECT_EQ(CFDateGetTimeIntervalSinceDate(a, b), c.a - c.b);
    CFRelease(a);
    CFRelease(b);
  }
}

struct DescriptionCase {
  CFAbsoluteTime at;
  const char* text;
};

TEST(CFDate, DescriptionIsTheUTCCalendarTime) {
  // Fractions round down, not towards zero: -0.5 falls in the last second of 2000, and
  // 730902896.75 loses its .75. That time is 8459 days plus 45296 s, which is 12:34:56 on a leap
  // day.
  const DescriptionCase cases[] = {
      {0.0, "2001-01-01 00:00:00 +0000"},
      {-0.5, "2000-12-31 23:59:59 +0000"},
      {-978307200.0, "1970-01-01 00:00:00 +0000"},
      {730902896.75, "2024-02-29 12:34:56 +0000"},
  };
  for (const DescriptionCase& c : cases) {
    CFDateRef date = CFDateCreate(kCFAllocatorDefault, c.at);
    CFStringRef description = CFCopyDescription(date);
    EXPECT_EQ(text(description), c.text) << c.at;
    CFRelease(description);
    CFRelease(date);
  }
}

}  // namespace
