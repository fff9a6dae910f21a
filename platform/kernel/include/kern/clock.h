#pragma once
// Kernel uptime in absolute-time units, which are nanoseconds of the platform
// clock (the time base is 1/1).

#include <IOKit/IOTypes.h>

enum : UInt32 {
  kNanosecondScale = 1,
  kMicrosecondScale = 1000,
  kMillisecondScale = 1000 * 1000,
  kSecondScale = 1000 * 1000 * 1000,
};

void clock_get_uptime(UInt64* result);
void absolutetime_to_nanoseconds(UInt64 absoluteTime, UInt64* result);
void nanoseconds_to_absolutetime(UInt64 nanoseconds, UInt64* result);
void clock_interval_to_absolutetime_interval(UInt32 interval, UInt32 scaleFactor, UInt64* result);
void clock_interval_to_deadline(UInt32 interval, UInt32 scaleFactor, UInt64* result);
