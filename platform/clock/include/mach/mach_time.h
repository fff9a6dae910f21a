#pragma once
// Mach absolute time over the platform clock: one tick is one nanosecond, so
// the timebase is 1/1, and under the virtual clock the time is the one a test
// advances.

#include <mach/kern_return.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mach_timebase_info {
  uint32_t numer;
  uint32_t denom;
} mach_timebase_info_data_t;
typedef mach_timebase_info_data_t* mach_timebase_info_t;

// Lock-free and allocation-free: fit for IO cycles and completion paths.
__attribute__((visibility("default"))) uint64_t mach_absolute_time(void);
__attribute__((visibility("default"))) kern_return_t mach_timebase_info(mach_timebase_info_t info);
// Sleeps until mach_absolute_time() reaches the deadline.
__attribute__((visibility("default"))) kern_return_t mach_wait_until(uint64_t deadline);

#ifdef __cplusplus
}
#endif
