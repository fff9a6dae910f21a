#pragma once
// A deadline on the uptime clock; once reached it stays reached until the
// next deadline is set.

#include <libkern/OSTypes.h>

class TimeOutChecker {
 public:
  void setTimeoutMS(UInt32 ms);
  bool isTimeout();

 private:
  UInt64 deadlineNanos_ = 0;
};
