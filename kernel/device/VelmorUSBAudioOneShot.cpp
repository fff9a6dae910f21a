/*
 * Runs a start callback, waits, calls stop and may wait again, while wake() from another thread
 * can end either wait. The lock guards waiting_, whose address is also the event slept on.
 */
#include "VelmorUSBAudioOneShot.h"

#include <IOKit/IOLib.h>
#include <kern/clock.h>

namespace {

UInt64 deadlineAfterMs(UInt32 ms) {
  UInt64 deadline = 0;
  clock_interval_to_deadline(ms, kMillisecondScale, &deadline);
  return deadline;
}

}  // namespace

bool VelmorUSBAudioOneShot::init() {
  if (!lock_) lock_ = IOLockAlloc();
  return lock_ != nullptr;
}

void VelmorUSBAudioOneShot::free() {
  if (lock_) IOLockFree(lock_);
  lock_ = nullptr;
}

IOReturn VelmorUSBAudioOneShot::run(UInt32 runMs, UInt32 holdMs, Function start, Function stop,
                                    void* context) {
  const IOReturn started = start(context);
  IOReturn result = started;
  if (lock_) IOLockLock(lock_);
  waiting_ = true;
  bool woken = false;
  if (started == kIOReturnSuccess && lock_) {
    // The lock is given up during the sleep, which lets wake() take it.
    woken = IOLockSleepDeadline(lock_, &waiting_, deadlineAfterMs(runMs), THREAD_UNINT) ==
            THREAD_AWAKENED;
  }
  // stop runs even after a failed start, and with the lock held, so it must not call wake(), which
  // takes the same lock.
  const IOReturn stopped = stop(context);
  if (started == kIOReturnSuccess) result = stopped;
  if (started == kIOReturnSuccess && !woken && stopped == kIOReturnSuccess && lock_) {
    IOLockSleepDeadline(lock_, &waiting_, deadlineAfterMs(holdMs), THREAD_UNINT);
  }
  waiting_ = false;
  if (lock_) IOLockUnlock(lock_);
  return result;
}

void VelmorUSBAudioOneShot::wake() {
  if (!lock_) return;
  IOLockLock(lock_);
  if (waiting_) {
    waiting_ = false;
    IOLockWakeup(lock_, &waiting_, true);
  }
  IOLockUnlock(lock_);
}
