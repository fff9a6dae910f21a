#include "TimeOutChecker.h"

#include <kern/clock.h>

namespace {

UInt64 uptimeNanos() {
  UInt64 now = 0;
  clock_get_uptime(&now);
  UInt64 nanos = 0;
  absolutetime_to_nanoseconds(now, &nanos);
  return nanos;
}

}  // namespace

void TimeOutChecker::setTimeoutMS(UInt32 ms) {
  m_deadlineNanos = uptimeNanos() + UInt64{ms} * 1'000'000;
  m_timedOut = false;
}

bool TimeOutChecker::isTimeout() {
  if (m_timedOut) return true;
  if (uptimeNanos() >= m_deadlineNanos) m_timedOut = true;
  return m_timedOut;
}
