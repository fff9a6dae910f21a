#pragma once
// The IO mute deadline: copies stay off until the host time reaches it.
// Zero when built, which reads as expired. Set by property and notification
// threads and read by the IO thread: the deadline is one atomic word, and
// the host time never goes back, so an expiry read from it stays expired
// until the next setTimeoutMS without a flag that a racing set could lose.

#include <MacTypes.h>

#include <atomic>

class TimeOutCheckerU {
 public:
  // From now on isTimeout answers false until inMilliseconds have passed.
  void setTimeoutMS(UInt32 inMilliseconds);
  bool isTimeout() const;

 private:
  std::atomic<UInt64> mDeadline{0};
};
