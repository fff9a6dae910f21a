/*
 * Converts between platform clock nanoseconds and CFAbsoluteTime, and builds the date objects on
 * that time. Both directions share one pair of readings, wall time and platform time, captured on
 * first use. Current time therefore follows the platform clock, not later changes to the system
 * clock. A date is an immutable wrapper around one time value, which alone decides equality and
 * hash.
 */
#include <CoreFoundation/CFDate.h>
#include <PlatformClock/PlatformClock.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "CFRunLoopTime.h"
#include "CFRuntime.h"

// Unix time of 2001-01-01 00:00:00 UTC, the zero point of CFAbsoluteTime.
const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

namespace {

// Two readings that stand for the same moment: wall in seconds since 2001, platformNanos on the
// platform clock.
struct TimeBase {
  CFAbsoluteTime wall;
  uint64_t platformNanos;
};

TimeBase capture() {
  const auto sinceUnixEpoch =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
  return TimeBase{sinceUnixEpoch.count() - kCFAbsoluteTimeIntervalSince1970,
                  platform::clock::nowNanos()};
}

// One base per clock mode, so a read before a test switches to the virtual
// clock does not skew the virtual dates by the real clock's reading.
const TimeBase& timeBase() {
  if (platform::clock::isVirtual()) {
    static const TimeBase virtualBase = capture();
    return virtualBase;
  }
  static const TimeBase realBase = capture();
  return realBase;
}

}  // namespace

namespace cf {

CFAbsoluteTime absoluteTimeAt(uint64_t platformNanos) {
  const TimeBase& base = timeBase();
  // The values are unsigned, so the smaller is subtracted from the larger and the sign added
  // afterwards. A time one second before the base gives -1e9 instead of wrapping round.
  const double elapsed = platformNanos >= base.platformNanos
                             ? double(platformNanos - base.platformNanos)
                             : -double(base.platformNanos - platformNanos);
  return base.wall + elapsed * 1e-9;
}

uint64_t platformNanosAt(CFAbsoluteTime time) {
  const TimeBase& base = timeBase();
  // A double near 8e8 seconds resolves only about 0.1 microseconds, so rounding to whole
  // microseconds removes that noise. A time 0.0015 s after the base gives 1500 micros, hence
  // 1500000 ns.
  const double micros = std::round((time - base.wall) * 1e6);
  if (std::isnan(micros)) return platform::clock::kNever;
  if (micros >= 0) {
    const double later = micros * 1000.0;
    // The limits are tested before the conversion because casting an out-of-range double to an
    // integer is undefined. Far future times, infinity included, become kNever.
    if (later >= double(platform::clock::kNever - base.platformNanos))
      return platform::clock::kNever;
    return base.platformNanos + uint64_t(later);
  }
  const double earlier = -micros * 1000.0;
  // Times before the platform clock's zero clamp to 0.
  if (earlier >= double(base.platformNanos)) return 0;
  return base.platformNanos - uint64_t(earlier);
}

}  // namespace cf

struct __CFDate final : cf::Object {
  explicit __CFDate(CFAbsoluteTime at) : Object(cf::kTypeDate), at(at) {}

  bool equals(const Object& other) const override {
    return at == static_cast<const __CFDate&>(other).at;
  }
  CFHashCode hash() const override { return std::hash<double>{}(at); }
  std::string describe() const override;

  const CFAbsoluteTime at;
};

// Calendar arithmetic by hand, so the text depends on neither the process
// locale nor its time zone.
std::string __CFDate::describe() const {
  // floor keeps fractions before 1970 in the right second: Unix time -0.5 becomes -1, which is
  // 23:59:59 on 1969-12-31, where truncation would give midnight.
  const double seconds = std::floor(at + kCFAbsoluteTimeIntervalSince1970);
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return "<CFDate invalid>";
  const auto unixSeconds = std::chrono::sys_seconds(std::chrono::seconds(int64_t(seconds)));
  const auto day = std::chrono::floor<std::chrono::days>(unixSeconds);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(unixSeconds - day);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld +0000", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), long(time.seconds().count()));
  return text;
}

namespace {

const __CFDate* date(CFDateRef ref) {
  return cf::as<__CFDate>(ref, cf::kTypeDate);
}

}  // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
  return cf::absoluteTimeAt(platform::clock::nowNanos());
}

CFTypeID CFDateGetTypeID(void) {
  return cf::kTypeDate;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) {
  return reinterpret_cast<CFDateRef>(new __CFDate(at));
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef ref) {
  const __CFDate* d = date(ref);
  // A null date reads as 0.0, so differences and comparisons treat it as the 2001 reference date.
  return d ? d->at : 0.0;
}

CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef ref, CFDateRef other) {
  return CFDateGetAbsoluteTime(ref) - CFDateGetAbsoluteTime(other);
}

CFComparisonResult CFDateCompare(CFDateRef ref, CFDateRef other, void*) {
  const CFAbsoluteTime a = CFDateGetAbsoluteTime(ref);
  const CFAbsoluteTime b = CFDateGetAbsoluteTime(other);
  if (a < b) return kCFCompareLessThan;
  if (a > b) return kCFCompareGreaterThan;
  return kCFCompareEqualTo;
}
