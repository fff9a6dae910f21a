#pragma once
// The calling task's and thread's own names.

#include <mach/mach_types.h>

#ifdef __cplusplus
extern "C" {
#endif

// The one task of the process.
__attribute__((visibility("default"))) mach_port_t mach_task_self(void);
// The calling thread's name; the same name every time within one thread.
__attribute__((visibility("default"))) thread_act_t mach_thread_self(void);

#ifdef __cplusplus
}
#endif
