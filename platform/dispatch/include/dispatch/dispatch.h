#pragma once
// Serial dispatch queues: work items run one at a time, in the order they
// were queued, on a thread of the queue's own. Waits go through the platform
// clock, so a queue settles under virtual time like any other thread.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dispatch_queue_s* dispatch_queue_t;
typedef struct dispatch_queue_attr_s* dispatch_queue_attr_t;
typedef void (*dispatch_function_t)(void* context);

// Only serial queues exist: a null attribute.
#define DISPATCH_QUEUE_SERIAL ((dispatch_queue_attr_t) nullptr)

#define DISPATCH_EXPORT __attribute__((visibility("default")))

// A new queue with one reference; the label is copied and may be null.
DISPATCH_EXPORT dispatch_queue_t dispatch_queue_create(const char* label,
                                                       dispatch_queue_attr_t attr);
// Queues the work and returns at once.
DISPATCH_EXPORT void dispatch_async_f(dispatch_queue_t queue, void* context,
                                      dispatch_function_t work);
// Queues the work and returns once it has run. Called from a work item of
// the same queue it runs the work at once instead of waiting for itself.
DISPATCH_EXPORT void dispatch_sync_f(dispatch_queue_t queue, void* context,
                                     dispatch_function_t work);
DISPATCH_EXPORT void dispatch_retain(dispatch_queue_t queue);
// The last release lets the queued work finish, then ends the queue's thread
// (at once when called from that thread: it ends after the current item).
DISPATCH_EXPORT void dispatch_release(dispatch_queue_t queue);
DISPATCH_EXPORT const char* dispatch_queue_get_label(dispatch_queue_t queue);

#ifdef __cplusplus
}
#endif
