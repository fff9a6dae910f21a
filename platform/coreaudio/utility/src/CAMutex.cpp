#include <CAMutex.h>

bool CAMutex::Lock() {
  if (IsOwnedByCurrentThread()) return false;
  mMutex.lock();
  SetOwner(std::this_thread::get_id());
  return true;
}

void CAMutex::Unlock() {
  if (!IsOwnedByCurrentThread()) return;
  SetOwner(std::thread::id());
  mMutex.unlock();
}

bool CAMutex::Try(bool& outWasLocked) {
  outWasLocked = IsOwnedByCurrentThread();
  if (outWasLocked) return true;
  if (!mMutex.try_lock()) return false;
  SetOwner(std::this_thread::get_id());
  return true;
}
