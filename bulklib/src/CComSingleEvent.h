#pragma once
// An event that stays set until reset. Its waits run on the platform clock;
// one that is never set serves as a timed sleep.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CComSingleEvent {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;
  // What Wait answers when the time passed without the event.
  static constexpr int kTimedOut = 60;  // ETIMEDOUT

  explicit CComSingleEvent(bool set = false) : set_(set) {}
  CComSingleEvent(const CComSingleEvent&) = delete;
  CComSingleEvent& operator=(const CComSingleEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // 0 once set (at once when it already is), kTimedOut after milliseconds
  // (kInfinite: no limit). It does not clear the event.
  int Wait(uint32_t milliseconds);

 private:
  bool set_;
  std::mutex mutex_;
  std::condition_variable signal_;
};

// A pause on the platform clock.
void SleepMilliseconds(uint32_t milliseconds);
