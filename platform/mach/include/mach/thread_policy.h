#pragma once
// Scheduling policies a thread can be given (thread_policy_set). Times of
// the time-constraint policy are in mach_absolute_time() ticks.

#include <mach/boolean.h>
#include <mach/message.h>
#include <mach/vm_types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef natural_t thread_policy_flavor_t;
typedef integer_t* thread_policy_t;

// timeshare: the thread's priority follows its use of the processor; false
// makes it a fixed-priority thread.
#define THREAD_EXTENDED_POLICY 1
typedef struct thread_extended_policy {
  boolean_t timeshare;
} thread_extended_policy_data_t;
typedef thread_extended_policy_data_t* thread_extended_policy_t;
#define THREAD_EXTENDED_POLICY_COUNT \
  ((mach_msg_type_number_t)(sizeof(thread_extended_policy_data_t) / sizeof(integer_t)))

// A real-time thread: computation ticks of work in every period, done
// within constraint ticks of its start.
#define THREAD_TIME_CONSTRAINT_POLICY 2
typedef struct thread_time_constraint_policy {
  uint32_t period;
  uint32_t computation;
  uint32_t constraint;
  boolean_t preemptible;
} thread_time_constraint_policy_data_t;
typedef thread_time_constraint_policy_data_t* thread_time_constraint_policy_t;
#define THREAD_TIME_CONSTRAINT_POLICY_COUNT \
  ((mach_msg_type_number_t)(sizeof(thread_time_constraint_policy_data_t) / sizeof(integer_t)))

// The thread's importance relative to the other threads of its task.
#define THREAD_PRECEDENCE_POLICY 3
typedef struct thread_precedence_policy {
  integer_t importance;
} thread_precedence_policy_data_t;
typedef thread_precedence_policy_data_t* thread_precedence_policy_t;
#define THREAD_PRECEDENCE_POLICY_COUNT \
  ((mach_msg_type_number_t)(sizeof(thread_precedence_policy_data_t) / sizeof(integer_t)))

#ifdef __cplusplus
}
#endif
