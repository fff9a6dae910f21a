#pragma once
// The kernel uptime clock in nanoseconds, for deadlines and time stamps.

#include <kern/clock.h>

inline UInt64 velmorUptimeNanos() {
  UInt64 now = 0;
  clock_get_uptime(&now);
  UInt64 nanos = 0;
  absolutetime_to_nanoseconds(now, &nanos);
  return nanos;
}
