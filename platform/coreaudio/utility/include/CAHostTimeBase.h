#pragma once
// The host clock as plug-in code reads it: ticks of the platform clock
// (mach_absolute_time), one a nanosecond.

#include <MacTypes.h>
#include <mach/mach_time.h>

class CAHostTimeBase {
 public:
  static UInt64 GetTheCurrentTime() { return mach_absolute_time(); }
  static UInt64 GetCurrentTimeInNanos() { return ConvertToNanos(GetTheCurrentTime()); }
  static Float64 GetFrequency() { return 1'000'000'000.0; }
  static UInt64 ConvertToNanos(UInt64 inHostTime) { return inHostTime; }
  static UInt64 ConvertFromNanos(UInt64 inNanos) { return inNanos; }
};
