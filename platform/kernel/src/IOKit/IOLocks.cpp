#include <IOKit/IOLocks.h>
#include <PlatformClock/PlatformClock.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace clk = platform::clock;

struct _IOLock {
  std::mutex mutex;
  std::condition_variable cv;
  // Threads sleeping on an event; guarded by mutex.
  struct Sleeper {
    void* event;
    bool woken;
  };
  std::list<Sleeper> sleepers;
};

IOLock* IOLockAlloc() {
  return new _IOLock;
}

void IOLockFree(IOLock* lock) {
  delete lock;
}

void IOLockLock(IOLock* lock) {
  lock->mutex.lock();
}

void IOLockUnlock(IOLock* lock) {
  lock->mutex.unlock();
}

bool IOLockTryLock(IOLock* lock) {
  return lock->mutex.try_lock();
}

int IOLockSleepDeadline(IOLock* lock, void* event, AbsoluteTime deadline, UInt32) {
  std::unique_lock<std::mutex> held(lock->mutex, std::adopt_lock);
  auto sleeper = lock->sleepers.insert(lock->sleepers.end(), {event, false});
  bool woken = clk::waitUntil(held, lock->cv, deadline, [&] { return sleeper->woken; });
  lock->sleepers.erase(sleeper);
  held.release();
  return woken ? THREAD_AWAKENED : THREAD_TIMED_OUT;
}

int IOLockSleep(IOLock* lock, void* event, UInt32 interruptType) {
  return IOLockSleepDeadline(lock, event, clk::kNever, interruptType);
}

void IOLockWakeup(IOLock* lock, void* event, bool oneThread) {
  // Callers hold the lock, as with the kernel's own event wakeups.
  for (auto& sleeper : lock->sleepers) {
    if (sleeper.event == event && !sleeper.woken) {
      sleeper.woken = true;
      if (oneThread) break;
    }
  }
  clk::notifyAll(lock->cv);
}

struct _IORecursiveLock {
  std::recursive_mutex mutex;
  std::atomic<std::thread::id> owner{};
  int depth = 0;  // touched by the owner only
};

IORecursiveLock* IORecursiveLockAlloc() {
  return new _IORecursiveLock;
}

void IORecursiveLockFree(IORecursiveLock* lock) {
  delete lock;
}

void IORecursiveLockLock(IORecursiveLock* lock) {
  lock->mutex.lock();
  if (lock->depth++ == 0) lock->owner.store(std::this_thread::get_id());
}

void IORecursiveLockUnlock(IORecursiveLock* lock) {
  if (--lock->depth == 0) lock->owner.store(std::thread::id());
  lock->mutex.unlock();
}

bool IORecursiveLockTryLock(IORecursiveLock* lock) {
  if (!lock->mutex.try_lock()) return false;
  if (lock->depth++ == 0) lock->owner.store(std::this_thread::get_id());
  return true;
}

bool IORecursiveLockHaveLock(const IORecursiveLock* lock) {
  return lock->owner.load() == std::this_thread::get_id();
}
