#pragma once
// A named mutex that its owner may lock again: a nested Lock does nothing
// and answers false, so the matching Unlock is skipped by the caller (the
// Locker does that). A free mutex is taken with one locked instruction and
// given up with a plain store, the IO cycle's case. A thread waiting for a
// held one waits on the platform clock, so a holder that sleeps on the clock
// (a call into the kernel) does not hold up the clock's advance; the clock
// is told of an unlock only while such a thread waits.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CAMutex {
 public:
  explicit CAMutex(const char* name) : mName(name) {}
  virtual ~CAMutex() = default;
  CAMutex(const CAMutex&) = delete;
  CAMutex& operator=(const CAMutex&) = delete;

  // True when this call took the mutex; false when the thread held it already.
  bool Lock();
  void Unlock();
  // Takes it when free; outWasLocked tells whether the thread held it already.
  bool Try(bool& outWasLocked);
  bool IsOwnedByCurrentThread() const {
    return mOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
  }
  const char* GetName() const { return mName.c_str(); }

  class Locker {
   public:
    explicit Locker(CAMutex& mutex) : mMutex(mutex), mNeedsRelease(mutex.Lock()) {}
    ~Locker() {
      if (mNeedsRelease) mMutex.Release();
    }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

   private:
    CAMutex& mMutex;
    bool mNeedsRelease;
  };

 protected:
  // For CAGuard's waits, which give the ownership up while they block: the
  // lock under which a waiter blocks and the ownership is given up.
  std::mutex& Native() { return mState; }
  // With Native() held.
  void AcquireLocked(std::unique_lock<std::mutex>& lock);
  void ReleaseLocked();

 private:
  // Unlock for a thread known to own the mutex.
  void Release();
  bool TryTake(std::thread::id inSelf) {
    std::thread::id free{};
    return mOwner.compare_exchange_strong(free, inSelf, std::memory_order_seq_cst);
  }

  const std::string mName;
  std::mutex mState;
  std::condition_variable mFreed;
  // The owner, no thread while free. A waiter counts itself in mWaiters
  // and orders every thread before it tries to take the mutex; an unlock
  // frees the mutex before it reads mWaiters. So an unlock either sees the
  // waiter and notifies under mState, or the waiter sees the mutex free.
  std::atomic<std::thread::id> mOwner{};
  std::atomic<unsigned> mWaiters{0};
};
