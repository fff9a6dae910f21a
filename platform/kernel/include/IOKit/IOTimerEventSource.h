#pragma once
// A one-shot timer on a work loop; its action runs on the work loop's thread
// with the gate closed. Times are on the platform clock.

#include <IOKit/IOEventSource.h>

class IOTimerEventSource : public IOEventSource {
  OSDeclareDefaultStructors(IOTimerEventSource)

 public:
  typedef void (*Action)(OSObject* owner, IOTimerEventSource* sender);

  static IOTimerEventSource* timerEventSource(OSObject* owner, Action action = nullptr);

  IOReturn setTimeoutMS(UInt32 ms);
  IOReturn setTimeoutUS(UInt32 us);
  IOReturn setTimeout(UInt32 interval, UInt32 scaleFactor);
  IOReturn wakeAtTime(AbsoluteTime deadline);
  void cancelTimeout();
  bool isScheduled() const;

  UInt64 nextDeadline() const override { return deadline_.load(); }
  void checkForWork(UInt64 now) override;

 private:
  std::atomic<UInt64> deadline_{UINT64_MAX};
};
