#pragma once
// A CAMutex with a condition to wait on. The waiter holds the guard; a wait
// gives it up while it blocks and holds it again when it returns. Waits go
// through the platform clock.

#include <CAMutex.h>
#include <MacTypes.h>

#include <condition_variable>
#include <cstdint>

class CAGuard : public CAMutex {
 public:
  explicit CAGuard(const char* name) : CAMutex(name) {}

  // Until a Notify or NotifyAll.
  void Wait();
  // True when the time ran out before a notify.
  bool WaitFor(UInt64 inNanos);
  bool WaitUntil(UInt64 inDeadlineNanos);
  // With the guard held.
  void Notify();
  void NotifyAll();

 private:
  std::condition_variable mCondition;
  std::uint64_t mNotifications = 0;  // under Native()
};
