#include "IntervalThread.h"

#include <PlatformClock/PlatformClock.h>

#include <cstdint>

namespace clk = platform::clock;

namespace {

// The interval thread whose loop runs on this thread, if any.
thread_local const IntervalThread* tLoopOwner = nullptr;

}  // namespace

IntervalThread::IntervalThread(int periodMs, const char*) : periodMs_(periodMs) {}

IntervalThread::~IntervalThread() {
  if (thread_) stop();
}

void IntervalThread::start() {
  if (tLoopOwner == this) return;
  if (thread_) {
    if (!isStop()) return;
    join();
  }
  {
    std::lock_guard guard(lock_);
    stop_ = false;
  }
  {
    std::lock_guard guard(waitMutex_);
    woken_ = false;
    ended_ = false;
  }
  thread_ = std::make_unique<Thread>(&IntervalThread::entry, this);
}

void IntervalThread::wake() {
  std::lock_guard guard(waitMutex_);
  woken_ = true;
  clk::notifyAll(waitCondition_);
}

void IntervalThread::stop() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
  }
  wake();
  if (tLoopOwner != this) join();
}

void IntervalThread::join() {
  if (!thread_) return;
  // First wait for the loop's end on the clock: a caller the clock woke
  // must not block outside it while the worker waits for its turn.
  {
    std::unique_lock lock(waitMutex_);
    clk::wait(lock, waitCondition_, [this] { return ended_ || !thread_->isRunning(); });
  }
  thread_->join(nullptr);
  thread_.reset();
}

bool IntervalThread::isStop() {
  std::lock_guard guard(lock_);
  return stop_;
}

void* IntervalThread::entry(void* self) {
  tLoopOwner = static_cast<IntervalThread*>(self);
  static_cast<IntervalThread*>(self)->loop();
  return nullptr;
}

void IntervalThread::loop() {
  while (!isStop()) {
    run();
    waitForWake();
  }
  std::lock_guard guard(waitMutex_);
  ended_ = true;
  clk::notifyAll(waitCondition_);
}

void IntervalThread::waitForWake() {
  std::unique_lock lock(waitMutex_);
  const auto woken = [this] { return woken_; };
  if (periodMs_ >= 0) {
    clk::waitFor(lock, waitCondition_, uint64_t(periodMs_) * 1'000'000, woken);
  } else {
    clk::wait(lock, waitCondition_, woken);
  }
  // Cleared before the next run(), so a wake during that run is seen.
  woken_ = false;
}
