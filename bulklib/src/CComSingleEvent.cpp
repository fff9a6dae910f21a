/*
 * Keeps a flag under a mutex and pairs it with a condition variable, so a waiter sees an event set
 * before it came.
 */
#include "CComSingleEvent.h"

#include <PlatformClock/PlatformClock.h>

namespace clk = platform::clock;

void CComSingleEvent::SetEvent() {
  std::lock_guard lock(mutex_);
  set_ = true;
  // The event stays set, so waking every waiter is waking one and the rest.
  clk::notifyAll(signal_);
}

void CComSingleEvent::ResetEvent() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

int CComSingleEvent::Wait(uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  if (set_) return 0;
  // The factor gives nanoseconds. It is applied in 64 bits because 5000 ms is already
  // 5,000,000,000, too much for 32.
  const uint64_t deadline = milliseconds == kInfinite
                                ? clk::kNever
                                : clk::deadlineAfter(uint64_t{milliseconds} * 1'000'000);
  return clk::waitUntil(lock, signal_, deadline, [&] { return set_; }) ? 0 : kTimedOut;
}

void SleepMilliseconds(uint32_t milliseconds) {
  clk::sleepFor(uint64_t{milliseconds} * 1'000'000);
}
