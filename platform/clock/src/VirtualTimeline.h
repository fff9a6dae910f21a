#pragma once
// The virtual clock: its time, the waits parked on it, the line of woken
// threads and the advance that releases the waits one at a time.

#include <PlatformClock/PlatformClock.h>
#include <sys/types.h>

#include <atomic>
#include <vector>

namespace platform::clock {

// Read lock-free by nowNanos(); written only under the timeline's mutex.
extern std::atomic<bool> gVirtual;
extern std::atomic<uint64_t> gVirtualNow;

namespace detail {

// Per thread that uses the virtual clock; the fields are under the
// timeline's mutex.
struct ThreadState {
  ThreadState();
  ~ThreadState();
  const std::thread::id id;
  const pid_t tid;
  // Woken and not yet waiting again: in the timeline's line.
  bool inFlight = false;
  // Its wait parked on the timeline, if any.
  TimedWait* parked = nullptr;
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
  bool waitForThread(std::thread::id thread, std::chrono::milliseconds realTimeout);
  void setSettleLimit(std::chrono::milliseconds limit);
  ThreadStart startingThread();
  void startedThread(ThreadStart start, bool began);
  void threadStarted(detail::ThreadState& thread);
  void threadEnded(detail::ThreadState& thread);

 private:
  using TimedWait = detail::TimedWait;
  using State = TimedWait::State;

  void append(TimedWait& wait);
  void remove(TimedWait& wait);
  TimedWait* earliest() const;
  void markInFlight(detail::ThreadState& thread);
  void clearInFlight(detail::ThreadState& thread);
  void awaitTurn(TimedWait& wait);
  void settle(std::unique_lock<std::mutex>& lock);
  // Waits on changed_ until done() holds; aborts the process when the line
  // makes no progress for kSettleLimit.
  template <class Done>
  void waitForLine(std::unique_lock<std::mutex>& lock, Done done);
  [[noreturn]] void reportStuck();

  std::mutex advancing_;  // one advance at a time
  std::mutex mutex_;
  std::condition_variable changed_;
  // Parked waits in park order, so equal deadlines release first come first.
  TimedWait* head_ = nullptr;
  TimedWait* tail_ = nullptr;
  size_t count_ = 0;  // parked on the current epoch
  uint64_t nextSeq_ = 0;
  uint64_t epoch_ = 0;
  // Woken threads in the order they may run; the first runs.
  std::vector<detail::ThreadState*> inFlight_;
  size_t starting_ = 0;    // threads announced and not yet begun
  uint64_t progress_ = 0;  // bumped whenever a thread leaves the line
  std::vector<detail::ThreadState*> threads_;
  // The thread that started the timeline or advances it: never put in line
  // by a notify.
  detail::ThreadState* driver_ = nullptr;
  std::chrono::milliseconds settleLimit_ = kSettleLimit;
};

}  // namespace platform::clock
