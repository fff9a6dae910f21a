#pragma once
// One recursive mutex.

#include <mutex>

class CCriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  // True when taken.
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};
