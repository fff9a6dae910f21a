/*
 * Serves the Mach time calls from the platform clock, so one tick is one nanosecond and waits
 * follow virtual time when that is on.
 */
#include <PlatformClock/PlatformClock.h>
#include <mach/mach_time.h>

extern "C" {

uint64_t mach_absolute_time(void) {
  return platform::clock::nowNanos();
}

kern_return_t mach_timebase_info(mach_timebase_info_t info) {
  if (info == nullptr) return KERN_INVALID_ARGUMENT;
  info->numer = 1;
  info->denom = 1;
  return KERN_SUCCESS;
}

kern_return_t mach_wait_until(uint64_t deadline) {
  platform::clock::sleepUntil(deadline);
  return KERN_SUCCESS;
}
}
