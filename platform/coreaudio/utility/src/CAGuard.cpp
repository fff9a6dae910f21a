#include <CAGuard.h>
#include <PlatformClock/PlatformClock.h>

#include <mutex>

namespace clk = platform::clock;

void CAGuard::Wait() {
  WaitUntil(clk::kNever);
}

bool CAGuard::WaitFor(UInt64 inNanos) {
  return WaitUntil(clk::deadlineAfter(inNanos));
}

bool CAGuard::WaitUntil(UInt64 inDeadlineNanos) {
  const std::uint64_t seen = mNotifications;
  std::unique_lock lock(Native(), std::adopt_lock);
  SetOwner(std::thread::id());
  const bool notified =
      clk::waitUntil(lock, mCondition, inDeadlineNanos, [&] { return mNotifications != seen; });
  SetOwner(std::this_thread::get_id());
  lock.release();
  return !notified;
}

// Waking every waiter is a correct Notify: each rechecks what it waits for.
void CAGuard::Notify() {
  NotifyAll();
}

void CAGuard::NotifyAll() {
  ++mNotifications;
  clk::notifyAll(mCondition);
}
