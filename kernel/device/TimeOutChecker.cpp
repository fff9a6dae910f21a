#include "TimeOutChecker.h"

#include "VelmorUptime.h"

// Set on the work loop and asked on the audio family's IO threads, so the
// deadline is one atomic word; the uptime never goes back, so once reached
// it stays reached until the next deadline.
void TimeOutChecker::setTimeoutMS(UInt32 ms) {
  __atomic_store_n(&deadlineNanos_, velmorUptimeNanos() + UInt64{ms} * 1'000'000, __ATOMIC_SEQ_CST);
}

bool TimeOutChecker::isTimeout() {
  return velmorUptimeNanos() >= __atomic_load_n(&deadlineNanos_, __ATOMIC_SEQ_CST);
}
