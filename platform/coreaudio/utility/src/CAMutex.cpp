#include <CAMutex.h>
#include <PlatformClock/PlatformClock.h>

namespace clk = platform::clock;

bool CAMutex::Lock() {
  if (IsOwnedByCurrentThread()) return false;
  std::unique_lock lock(mState);
  AcquireLocked(lock);
  return true;
}

void CAMutex::Unlock() {
  if (!IsOwnedByCurrentThread()) return;
  std::lock_guard lock(mState);
  ReleaseLocked();
}

bool CAMutex::Try(bool& outWasLocked) {
  outWasLocked = IsOwnedByCurrentThread();
  if (outWasLocked) return true;
  std::lock_guard lock(mState);
  if (mHeld) return false;
  mHeld = true;
  SetOwner(std::this_thread::get_id());
  return true;
}

void CAMutex::AcquireLocked(std::unique_lock<std::mutex>& lock) {
  clk::wait(lock, mFreed, [&] { return !mHeld; });
  mHeld = true;
  SetOwner(std::this_thread::get_id());
}

void CAMutex::ReleaseLocked() {
  SetOwner(std::thread::id());
  mHeld = false;
  clk::notifyAll(mFreed);
}
