#include <CAMutex.h>
#include <PlatformClock/PlatformClock.h>

namespace clk = platform::clock;

bool CAMutex::Lock() {
  if (IsOwnedByCurrentThread()) return false;
  if (TryTake()) return true;
  std::unique_lock lock(mState);
  AcquireLocked(lock);
  return true;
}

void CAMutex::Unlock() {
  if (!IsOwnedByCurrentThread()) return;
  mOwner.store(std::thread::id(), std::memory_order_seq_cst);
  if (mWaiters.load(std::memory_order_seq_cst) == 0) return;
  std::lock_guard lock(mState);
  clk::notifyAll(mFreed);
}

bool CAMutex::Try(bool& outWasLocked) {
  outWasLocked = IsOwnedByCurrentThread();
  return outWasLocked || TryTake();
}

void CAMutex::AcquireLocked(std::unique_lock<std::mutex>& lock) {
  mWaiters.fetch_add(1, std::memory_order_seq_cst);
  clk::wait(lock, mFreed, [&] { return TryTake(); });
  mWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void CAMutex::ReleaseLocked() {
  mOwner.store(std::thread::id(), std::memory_order_seq_cst);
  if (mWaiters.load(std::memory_order_seq_cst) != 0) clk::notifyAll(mFreed);
}
