#pragma once
// The host clock as audio clients read it, for example to time-stamp what
// they send: ticks of the platform clock, one a nanosecond.

#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

UInt64 AudioGetCurrentHostTime(void);

#ifdef __cplusplus
}
#endif
