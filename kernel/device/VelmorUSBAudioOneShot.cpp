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
  if (!m_lock) m_lock = IOLockAlloc();
  return m_lock != nullptr;
}

void VelmorUSBAudioOneShot::free() {
  if (m_lock) IOLockFree(m_lock);
  m_lock = nullptr;
}

IOReturn VelmorUSBAudioOneShot::run(UInt32 runMs, UInt32 holdMs, Function start, Function stop,
                                    void* context) {
  const IOReturn started = start(context);
  IOReturn result = started;
  if (m_lock) IOLockLock(m_lock);
  m_waiting = true;
  bool woken = false;
  if (started == kIOReturnSuccess && m_lock) {
    woken = IOLockSleepDeadline(m_lock, &m_waiting, deadlineAfterMs(runMs), THREAD_UNINT) ==
            THREAD_AWAKENED;
  }
  const IOReturn stopped = stop(context);
  if (started == kIOReturnSuccess) result = stopped;
  if (started == kIOReturnSuccess && !woken && stopped == kIOReturnSuccess && m_lock) {
    IOLockSleepDeadline(m_lock, &m_waiting, deadlineAfterMs(holdMs), THREAD_UNINT);
  }
  m_waiting = false;
  if (m_lock) IOLockUnlock(m_lock);
  return result;
}

void VelmorUSBAudioOneShot::wake() {
  if (!m_lock) return;
  IOLockLock(m_lock);
  if (m_waiting) {
    m_waiting = false;
    IOLockWakeup(m_lock, &m_waiting, true);
  }
  IOLockUnlock(m_lock);
}
