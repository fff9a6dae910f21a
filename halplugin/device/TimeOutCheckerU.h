#pragma once
// The IO mute deadline: copies stay off until the host time reaches it.
// Zero when built, which reads as expired. Set by property and notification
// threads and read by the IO thread: the deadline is one atomic word, and
// the first check past it swaps it for 0, the expired mark, so the IO
// thread reads no clock while nothing is muted. The swap expects the
// deadline it read: a racing setTimeoutMS wins and its mute is not lost.

#include <MacTypes.h>

#include <atomic>

class TimeOutCheckerU {
 public:
  // From now on isTimeout answers false until inMilliseconds have passed.
  void setTimeoutMS(UInt32 inMilliseconds);
  bool isTimeout();

 private:
  std::atomic<UInt64> mDeadline{0};
};
