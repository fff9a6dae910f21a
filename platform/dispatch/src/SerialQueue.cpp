/*
 * Runs each queue's work on a thread of its own. async and the destructor change the shared Items
 * under its lock and wake run, which takes work from the front; sync is an async item plus a wait
 * for its finished flag.
 */
#include "SerialQueue.h"

#include <PlatformClock/PlatformClock.h>

namespace clk = platform::clock;

namespace platform::dispatch {

SerialQueue::SerialQueue(const char* label)
    : label_(label ? label : ""), items_(std::make_shared<Items>()) {
  // The thread captures the shared list and not the queue, so run can continue after a work item
  // has deleted the queue.
  thread_ = std::thread([items = items_] { run(items); });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(items_->lock);
    items_->stopping = true;
    clk::notifyAll(items_->wake);
  }
  // A thread cannot join itself.
  if (onQueueThread()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void SerialQueue::async(void* context, dispatch_function_t work) {
  std::lock_guard lock(items_->lock);
  items_->list.emplace_back(context, work);
  clk::notifyAll(items_->wake);
}

void SerialQueue::sync(void* context, dispatch_function_t work) {
  if (onQueueThread()) {
    work(context);
    return;
  }
  struct Call {
    void* context;
    dispatch_function_t work;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
  } call{context, work, {}, {}};
  async(&call, [](void* raw) {
    auto* waiting = static_cast<Call*>(raw);
    waiting->work(waiting->context);
    // call lives on the waiting thread's stack. Notifying under its lock keeps sync from returning
    // and destroying it before the notification is made.
    std::lock_guard lock(waiting->lock);
    waiting->finished = true;
    clk::notifyAll(waiting->done);
  });
  std::unique_lock lock(call.lock);
  clk::wait(lock, call.done, [&] { return call.finished; });
}

void SerialQueue::run(const std::shared_ptr<Items>& items) {
  std::unique_lock lock(items->lock);
  for (;;) {
    clk::wait(lock, items->wake, [&] { return items->stopping || !items->list.empty(); });
    // Stopping alone does not end the loop: work still listed runs first.
    if (items->list.empty()) return;
    auto [context, work] = items->list.front();
    items->list.pop_front();
    // Work runs unlocked so that it can queue more work here without deadlock.
    lock.unlock();
    work(context);
    lock.lock();
  }
}

}  // namespace platform::dispatch
