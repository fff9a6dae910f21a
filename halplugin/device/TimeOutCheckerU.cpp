#include "TimeOutCheckerU.h"

#include <CAHostTimeBase.h>

void TimeOutCheckerU::setTimeoutMS(UInt32 inMilliseconds) {
  mDeadline.store(CAHostTimeBase::GetTheCurrentTime() +
                      CAHostTimeBase::ConvertFromNanos(UInt64{inMilliseconds} * 1'000'000),
                  std::memory_order_release);
}

bool TimeOutCheckerU::isTimeout() const {
  return CAHostTimeBase::GetTheCurrentTime() >= mDeadline.load(std::memory_order_acquire);
}
