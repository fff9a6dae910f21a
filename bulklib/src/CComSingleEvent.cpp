#include "CComSingleEvent.h"

#include <PlatformClock/PlatformClock.h>

namespace clk = platform::clock;

void CComSingleEvent::SetEvent() {
  std::lock_guard lock(m_mutex);
  m_set = true;
  // The event stays set, so waking every waiter is waking one and the rest.
  clk::notifyAll(m_signal);
}

void CComSingleEvent::ResetEvent() {
  std::lock_guard lock(m_mutex);
  m_set = false;
}

int CComSingleEvent::Wait(uint32_t milliseconds) {
  std::unique_lock lock(m_mutex);
  if (m_set) return 0;
  const uint64_t deadline = milliseconds == kInfinite
                                ? clk::kNever
                                : clk::deadlineAfter(uint64_t{milliseconds} * 1'000'000);
  return clk::waitUntil(lock, m_signal, deadline, [&] { return m_set; }) ? 0 : kTimedOut;
}

void SleepMilliseconds(uint32_t milliseconds) {
  clk::sleepFor(uint64_t{milliseconds} * 1'000'000);
}
