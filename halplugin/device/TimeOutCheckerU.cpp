/*
 * Holds a deadline in host clock ticks: one method sets it from the current time, the other
 * compares it with the clock.
 */
#include "TimeOutCheckerU.h"

#include <CAHostTimeBase.h>

void TimeOutCheckerU::setTimeoutMS(UInt32 inMilliseconds) {
  // The product is formed in 64 bits: 5000 ms gives 5,000,000,000 ns, which 32 bits could not
  // hold.
  mDeadline.store(CAHostTimeBase::GetTheCurrentTime() +
                      CAHostTimeBase::ConvertFromNanos(UInt64{inMilliseconds} * 1'000'000),
                  std::memory_order_release);
}

bool TimeOutCheckerU::isTimeout() {
  UInt64 deadline = mDeadline.load(std::memory_order_acquire);
  if (deadline == 0) return true;
  if (CAHostTimeBase::GetTheCurrentTime() < deadline) return false;
  mDeadline.compare_exchange_strong(deadline, 0, std::memory_order_acq_rel,
                                    std::memory_order_relaxed);
  return true;
}
