#pragma once
// One recursive mutex.

#include <mutex>

class CCriticalSection {
 public:
  void Enter() { m_mutex.lock(); }
  // True when taken.
  bool TryEnter() { return m_mutex.try_lock(); }
  void Leave() { m_mutex.unlock(); }

 private:
  std::recursive_mutex m_mutex;
};
