/*
 * Runs work items one at a time on a single thread. Callers edit the queue through post and remove
 * under mutex_, while loop pops the front item, marks it as running and calls it with the lock
 * released. Posts, finished runs and shutdown are signalled through one condition variable, which
 * waitFor and drain also wait on.
 */
#include "KernelThread.h"

#include <PlatformClock/PlatformClock.h>

#include <algorithm>

namespace platform::kernel {

namespace clk = platform::clock;

KernelThread::KernelThread() : thread_([this] { loop(); }) {
  // A caller on virtual time goes on only once the thread waits on the clock,
  // so no advance runs while the thread is still starting.
  if (clk::isVirtual()) clk::waitForThread(thread_.get_id());
}

KernelThread::~KernelThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    clk::notifyAll(cv_);
  }
  thread_.join();
}

bool KernelThread::post(Item* item) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (item->queued_) return false;
  item->queued_ = true;
  queue_.push_back(item);
  clk::notifyAll(cv_);
  return true;
}

bool KernelThread::remove(Item* item) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!item->queued_) return false;
  item->queued_ = false;
  queue_.erase(std::find(queue_.begin(), queue_.end(), item));
  return true;
}

void KernelThread::waitFor(const Item* item) {
  if (onThread()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  clk::wait(lock, cv_, [&] { return !item->queued_ && running_ != item; });
}

void KernelThread::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  clk::wait(lock, cv_, [&] { return queue_.empty() && !running_; });
}

void KernelThread::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    clk::wait(lock, cv_, [&] { return stopping_ || !queue_.empty(); });
    // The queue is tested rather than stopping_, so items still queued at shutdown run before the
    // thread ends.
    if (queue_.empty()) return;
    Item* item = queue_.front();
    queue_.pop_front();
    // Cleared before the run, so a post made from inside run() queues the item again.
    item->queued_ = false;
    running_ = item;
    lock.unlock();
    item->run();
    lock.lock();
    // The item itself is not touched after run(), since a waitFor caller may delete it next.
    running_ = nullptr;
    clk::notifyAll(cv_);
  }
}

}  // namespace platform::kernel
