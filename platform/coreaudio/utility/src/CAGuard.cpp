/*
 * Builds the guard's waits on a counter that NotifyAll raises and waiters compare, both under
 * Native().
 */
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
  std::unique_lock lock(Native());
  // Read before the guard is given up: whoever takes it next and notifies needs Native() too, so
  // its increment cannot be missed.
  const std::uint64_t seen = mNotifications;
  ReleaseLocked();
  const bool notified =
      clk::waitUntil(lock, mCondition, inDeadlineNanos, [&] { return mNotifications != seen; });
  AcquireLocked(lock);
  return !notified;
}

// Waking every waiter is a correct Notify: each rechecks what it waits for.
void CAGuard::Notify() {
  NotifyAll();
}

void CAGuard::NotifyAll() {
  std::lock_guard lock(Native());
  ++mNotifications;
  clk::notifyAll(mCondition);
}
