#pragma once
// Setting and reading a thread's scheduling policies.
//
// On Linux a policy is recorded for the thread and mapped onto what the
// system allows: a time-constraint thread asks for SCHED_FIFO, a
// fixed-priority thread (extended policy, timeshare false) for SCHED_RR at
// its precedence, a time-sharing one for SCHED_OTHER. Mach priorities
// (0 to 127; a thread of the task at 31 plus its importance, at most 63;
// real-time at 97) are scaled onto the system's real-time range. Without the
// privilege for that the thread keeps its scheduling and the call still
// succeeds: the policy is recorded, not refused.
//
// Departure from the platform: pthread_mach_thread_np is declared here,
// since <pthread.h> is the system's own.

#include <mach/kern_return.h>
#include <mach/mach_types.h>
#include <mach/thread_policy.h>
#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

// KERN_INVALID_ARGUMENT for a name that is no thread's, an unknown flavor,
// a count below the flavor's, or a time constraint whose computation is 0
// or exceeds its constraint.
__attribute__((visibility("default"))) kern_return_t thread_policy_set(
    thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy_info,
    mach_msg_type_number_t count);
// The last value set for the flavor, or with *get_default true (or nothing
// set yet) the flavor's default; *get_default tells which was given.
// *count is the room at policy_info on entry and the flavor's count after.
__attribute__((visibility("default"))) kern_return_t thread_policy_get(
    thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policy_info,
    mach_msg_type_number_t* count, boolean_t* get_default);

// The thread's name, as mach_thread_self() gives it on that thread.
__attribute__((visibility("default"))) mach_port_t pthread_mach_thread_np(pthread_t thread);

#ifdef __cplusplus
}
#endif
