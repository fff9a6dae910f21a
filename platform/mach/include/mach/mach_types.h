#pragma once
// Names of the task's objects. task_t is left out: the kernel stand-in
// defines its own, and code that needs the task uses ipc_space_t.

#include <mach/port.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef mach_port_t ipc_space_t;
typedef mach_port_t thread_act_t;
typedef mach_port_t thread_t;

#ifdef __cplusplus
}
#endif
