#pragma once
// The virtual clock: its time, the waits parked on it and the advance that
// wakes them in deadline order.

#include <PlatformClock/PlatformClock.h>

#include <atomic>
#include <vector>

namespace platform::clock {

// Read lock-free by nowNanos(); written only under the timeline's mutex.
extern std::atomic<bool> gVirtual;
extern std::atomic<uint64_t> gVirtualNow;

namespace detail {

// Per thread that uses the virtual clock. inFlight: an advance woke the
// thread and waits for it to wait on the clock again.
struct ThreadState {
  ~ThreadState();
  bool inFlight = false;  // under the timeline's mutex
};

ThreadState& currentThread();

}  // namespace detail

class VirtualTimeline {
 public:
  // Never destroyed: detached threads may still wait on it at exit.
  static VirtualTimeline& instance();

  void start(uint64_t time);
  bool block(detail::TimedWait& wait);
  void finish(detail::TimedWait& wait);
  void propagate(const std::condition_variable& cv);
  void advanceTo(uint64_t time);
  size_t pendingWaiters();
  bool waitForWaiters(size_t count, std::chrono::milliseconds realTimeout);
  void threadEnded(detail::ThreadState& thread);

 private:
  using TimedWait = detail::TimedWait;
  using State = TimedWait::State;

  void append(TimedWait& wait);
  void remove(TimedWait& wait);
  TimedWait* earliest() const;
  void markInFlight(detail::ThreadState& thread);
  void clearInFlight(detail::ThreadState& thread);
  void settle(std::unique_lock<std::mutex>& lock);

  std::mutex advancing_;  // one advance at a time
  std::mutex mutex_;
  std::condition_variable changed_;
  // Waits in the order they parked, so equal deadlines wake first come first.
  TimedWait* head_ = nullptr;
  TimedWait* tail_ = nullptr;
  size_t count_ = 0;
  std::vector<detail::ThreadState*> inFlight_;
};

}  // namespace platform::clock
