#include "TimeOutChecker.h"

#include "VelmorUptime.h"

void TimeOutChecker::setTimeoutMS(UInt32 ms) {
  m_deadlineNanos = velmorUptimeNanos() + UInt64{ms} * 1'000'000;
  m_timedOut = false;
}

bool TimeOutChecker::isTimeout() {
  if (m_timedOut) return true;
  if (velmorUptimeNanos() >= m_deadlineNanos) m_timedOut = true;
  return m_timedOut;
}
