/*
 * Reads the host clock in mach_absolute_time's ticks, which are not necessarily nanoseconds.
 */
#include <CoreAudio/HostTime.h>
#include <mach/mach_time.h>

UInt64 AudioGetCurrentHostTime(void) {
  return mach_absolute_time();
}
