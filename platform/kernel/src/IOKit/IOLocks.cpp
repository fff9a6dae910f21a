/*
 * Two kinds of lock behind plain allocate, lock, unlock and free calls. _IOLock is a flag behind a
 * mutex, and threads wait for the flag or for an event on one condition variable through the
 * platform clock. _IORecursiveLock wraps a recursive mutex and adds an owner and a depth, so a
 * thread can ask whether it holds the lock.
 */
#include <IOKit/IOLocks.h>
#include <PlatformClock/PlatformClock.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace clk = platform::clock;

// A thread blocked on a held lock waits on the clock, so the holder may sleep
// on virtual time with the lock held (as kernel code may) without stopping
// time for everyone.
struct _IOLock {
  std::mutex guard;  // guards what follows, held only briefly
  std::condition_variable cv;
  bool held = false;
  // Threads sleeping on an event.
  struct Sleeper {
    void* event;
    bool woken;
  };
  std::list<Sleeper> sleepers;

  void take(std::unique_lock<std::mutex>& locked) {
    if (held) clk::wait(locked, cv, [&] { return !held; });
    held = true;
  }
  void give() {
    held = false;
    // Lock waiters and event sleepers share cv, so all are woken and each checks its own
    // condition.
    clk::notifyAll(cv);
  }
};

IOLock* IOLockAlloc() {
  return new _IOLock;
}

void IOLockFree(IOLock* lock) {
  delete lock;
}

void IOLockLock(IOLock* lock) {
  std::unique_lock<std::mutex> locked(lock->guard);
  lock->take(locked);
}

void IOLockUnlock(IOLock* lock) {
  std::lock_guard<std::mutex> locked(lock->guard);
  lock->give();
}

bool IOLockTryLock(IOLock* lock) {
  std::lock_guard<std::mutex> locked(lock->guard);
  if (lock->held) return false;
  lock->held = true;
  return true;
}

int IOLockSleepDeadline(IOLock* lock, void* event, AbsoluteTime deadline, UInt32) {
  std::unique_lock<std::mutex> locked(lock->guard);
  // guard stays locked from here until the sleeper is listed and waiting, so a wakeup from the
  // thread that takes the lock next is not missed.
  lock->give();
  // List iterators stay valid while other sleepers come and go, which the predicate and the erase
  // rely on.
  auto sleeper = lock->sleepers.insert(lock->sleepers.end(), {event, false});
  const bool woken = clk::waitUntil(locked, lock->cv, deadline, [&] { return sleeper->woken; });
  lock->sleepers.erase(sleeper);
  // Taken again after a timeout too, so the caller holds the lock either way.
  lock->take(locked);
  return woken ? THREAD_AWAKENED : THREAD_TIMED_OUT;
}

int IOLockSleep(IOLock* lock, void* event, UInt32 interruptType) {
  return IOLockSleepDeadline(lock, event, clk::kNever, interruptType);
}

void IOLockWakeup(IOLock* lock, void* event, bool oneThread) {
  std::lock_guard<std::mutex> locked(lock->guard);
  for (auto& sleeper : lock->sleepers) {
    // Sleepers already woken are passed over, so two single wakeups reach two sleepers even if the
    // first has not run yet.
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
  // Cleared while the mutex is still held; done later, it could wipe out the next holder's id.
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
