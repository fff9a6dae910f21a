#pragma once
// Deferred calls run on the kernel's thread-call thread.

#include <IOKit/IOTypes.h>

typedef void* thread_call_param_t;
typedef void (*thread_call_func_t)(thread_call_param_t param0, thread_call_param_t param1);
typedef struct thread_call* thread_call_t;

thread_call_t thread_call_allocate(thread_call_func_t func, thread_call_param_t param0);
// Each answers true when the call was already pending (it then stays queued once).
bool thread_call_enter(thread_call_t call);
bool thread_call_enter1(thread_call_t call, thread_call_param_t param1);
// True when a pending call was removed.
bool thread_call_cancel(thread_call_t call);
// Cancels a pending call and waits for a running one; true when freed.
bool thread_call_free(thread_call_t call);
