#include <CAMutex.h>
#include <PlatformClock/PlatformClock.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace clk = platform::clock;

namespace {

// An unlock frees the mutex and then reads the waiter count; the processor
// may read before the store lands, which a locked instruction in every
// unlock would forbid. Instead a thread about to wait runs a barrier on
// every running thread of the process: an unlock either has its store
// seen by the waiter or reads the waiter's count. Without the system's
// barrier every unlock orders itself.
bool HasProcessBarrier() {
  static const bool registered =
      syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return registered;
}

void OrderEveryThread() {
  if (HasProcessBarrier()) syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

}  // namespace

bool CAMutex::Lock() {
  const std::thread::id self = std::this_thread::get_id();
  if (mOwner.load(std::memory_order_acquire) == self) return false;
  if (TryTake(self)) return true;
  std::unique_lock lock(mState);
  AcquireLocked(lock);
  return true;
}

void CAMutex::Unlock() {
  if (IsOwnedByCurrentThread()) Release();
}

void CAMutex::Release() {
  if (HasProcessBarrier()) {
    mOwner.store(std::thread::id(), std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (mWaiters.load(std::memory_order_relaxed) == 0) return;
  } else {
    mOwner.store(std::thread::id(), std::memory_order_seq_cst);
    if (mWaiters.load(std::memory_order_seq_cst) == 0) return;
  }
  std::lock_guard lock(mState);
  clk::notifyAll(mFreed);
}

bool CAMutex::Try(bool& outWasLocked) {
  outWasLocked = IsOwnedByCurrentThread();
  return outWasLocked || TryTake(std::this_thread::get_id());
}

void CAMutex::AcquireLocked(std::unique_lock<std::mutex>& lock) {
  mWaiters.fetch_add(1, std::memory_order_seq_cst);
  OrderEveryThread();
  const std::thread::id self = std::this_thread::get_id();
  clk::wait(lock, mFreed, [&] { return TryTake(self); });
  mWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void CAMutex::ReleaseLocked() {
  mOwner.store(std::thread::id(), std::memory_order_seq_cst);
  if (mWaiters.load(std::memory_order_seq_cst) != 0) clk::notifyAll(mFreed);
}
