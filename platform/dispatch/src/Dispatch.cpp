// The C face of the serial queues.

#include <dispatch/dispatch.h>

#include "SerialQueue.h"

using platform::dispatch::SerialQueue;

// The opaque C handle is the C++ queue itself, by inheritance, so the calls below need neither a
// cast nor a wrapper object.
struct dispatch_queue_s : SerialQueue {
  using SerialQueue::SerialQueue;
};

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t) {
  return new dispatch_queue_s(label);
}

void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
  queue->async(context, work);
}

void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
  queue->sync(context, work);
}

void dispatch_retain(dispatch_queue_t queue) {
  queue->retain();
}

void dispatch_release(dispatch_queue_t queue) {
  // release only reports that the last reference went; the delete runs the destructor, which stops
  // the thread after the queued work.
  if (queue->release()) delete queue;
}

const char* dispatch_queue_get_label(dispatch_queue_t queue) {
  return queue->label();
}
