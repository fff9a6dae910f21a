/*
 * Passes work to libdispatch as a heap-allocated std::function behind a plain C callback, on a
 * serial queue the constructor creates.
 */
#include <CADispatchQueue.h>

#include <memory>

CADispatchQueue::CADispatchQueue(const char* name)
    : mQueue(dispatch_queue_create(name, DISPATCH_QUEUE_SERIAL)) {}

CADispatchQueue::~CADispatchQueue() {
  dispatch_release(mQueue);
}

CADispatchQueue& CADispatchQueue::GetGlobalSerialQueue() {
  // Never destroyed: work may still be queued while the process ends.
  static auto* queue = new CADispatchQueue("CADispatchQueue::GetGlobalSerialQueue");
  return *queue;
}

void CADispatchQueue::Dispatch(bool inDoSync, std::function<void()> inWork) {
  auto run = [](void* raw) {
    // Takes the function back and frees it after its one run, so neither branch below may delete
    // it.
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(raw));
    (*work)();
  };
  auto* work = new std::function<void()>(std::move(inWork));
  if (inDoSync) {
    dispatch_sync_f(mQueue, work, run);
  } else {
    dispatch_async_f(mQueue, work, run);
  }
}
