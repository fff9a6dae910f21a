#pragma once
// The time base shared by CFDate and the run loop: absolute time is the wall
// clock read once, at first use, plus the platform clock's time since then.
// Each clock mode has its own base, taken at the first use in that mode.

#include <CoreFoundation/CFDate.h>

#include <cstdint>

namespace cf {

CFAbsoluteTime absoluteTimeAt(uint64_t platformNanos);

// Rounded to the microsecond, so that a date computed as now plus an
// interval maps back onto the platform-clock time it was meant for; double
// absolute times today carry only about 0.1 us. Times before the base map to
// 0, times out of range and NaN to platform::clock::kNever.
uint64_t platformNanosAt(CFAbsoluteTime time);

}  // namespace cf
