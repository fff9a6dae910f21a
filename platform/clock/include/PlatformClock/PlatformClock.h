#pragma once
// The one clock of the process. Every clock read, sleep and timed wait of the
// system goes through it. It is either real (the monotonic clock) or virtual:
// a test sets the time and advances it, and the threads sleeping on it wake
// at their deadlines, in order, without any real waiting. Times are
// nanoseconds on the platform clock (mach_absolute_time() ticks).
//
// Timed condition waits take the caller's mutex and condition variable; as
// with any condition variable, change the waited-for state with the mutex
// held, then notify. A deadline cannot be missed: the clock takes the
// waiter's mutex before it wakes the waiter.
//
// Under the virtual clock an advance is deterministic:
// - It releases one wait at a time: the earliest deadline first and, among
//   equal deadlines, the one parked first. Before it releases the next it
//   waits until the released thread, and every thread it woke through
//   notifyAll(), has waited on the clock again (any wait of this API) or
//   ended: the released thread has settled.
// - Threads woken through notifyAll() run one at a time, in the order they
//   were woken: a woken thread goes on only once the threads woken before it
//   have waited on the clock again or ended. The notifier itself runs on
//   until it waits. The test's driver, the thread that last called
//   useVirtualClock() or advanced the clock, is put in line only when an
//   advance releases its own wait, never by a notify: it may join threads
//   and block as it likes.
// - A thread started between threadStarting() and threadStarted() counts as
//   woken from the start on, so an advance waits for its start-up work until
//   it first waits on the clock. Without that, a starter waiting on the clock
//   for it looks idle while the new thread still runs.
// So threads woken by the clock must do their blocking waits through this
// API. One that blocks elsewhere (a plain mutex held by a thread in line
// behind it, a join, a socket) holds the advance up; after the settle limit
// of real time the clock reports the stuck threads and aborts the process.
//
// useVirtualClock() starts a new virtual timeline. Waits parked before it
// (threads left over from an earlier test of the same process) are never
// released by its advances, only by a notify, and are not counted by
// pendingWaiters() or waitForWaiters().

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#define PLATFORM_CLOCK_EXPORT __attribute__((visibility("default")))

namespace platform::clock {

// A deadline that is never reached: such a wait ends only by a notify.
inline constexpr uint64_t kNever = UINT64_MAX;
// Where the virtual clock starts unless a test says otherwise: not zero, so
// nothing comes to rely on time starting at zero.
inline constexpr uint64_t kVirtualStart = 1'000'000'000'000;
// How long, by default, in real time, a woken thread may run before it waits
// on the clock again; beyond it the process aborts with a report.
inline constexpr std::chrono::milliseconds kSettleLimit{10000};

// Lock-free and allocation-free: fit for IO cycles and completion paths.
PLATFORM_CLOCK_EXPORT uint64_t nowNanos();

// The deadline ns from now, saturating at kNever.
PLATFORM_CLOCK_EXPORT uint64_t deadlineAfter(uint64_t ns);

// A deadline already reached returns at once.
PLATFORM_CLOCK_EXPORT void sleepUntil(uint64_t deadline);
PLATFORM_CLOCK_EXPORT void sleepFor(uint64_t ns);

class VirtualTimeline;

namespace detail {

struct ThreadState;

// One wait of one thread on a condition variable, registered with the virtual
// clock while it blocks. Used by the wait templates below.
class PLATFORM_CLOCK_EXPORT TimedWait {
 public:
  TimedWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline);
  ~TimedWait();
  TimedWait(const TimedWait&) = delete;
  TimedWait& operator=(const TimedWait&) = delete;

  // Blocks until a notify, a spurious wake-up or the deadline; false, without
  // blocking, once the deadline is reached.
  bool block();
  // Ends the wait; may release and retake the lock while the clock finishes
  // waking this waiter.
  void finish();

 private:
  friend class platform::clock::VirtualTimeline;
  enum class State : uint8_t { Idle, Waiting, Firing, Fired };

  std::unique_lock<std::mutex>& lock_;
  std::mutex* const mutex_;
  std::condition_variable& cv_;
  const uint64_t deadline_;
  ThreadState* const thread_;  // null under the real clock
  // Under the virtual clock's mutex.
  State state_ = State::Idle;
  uint64_t seq_ = 0;    // park order
  uint64_t epoch_ = 0;  // the virtual timeline it was parked on
  bool finished_ = false;
  TimedWait* prev_ = nullptr;
  TimedWait* next_ = nullptr;
};

}  // namespace detail

// Waits with the lock held until pred() is true or the clock reaches the
// deadline; returns pred()'s final value. A deadline already reached does
// not block.
template <class Predicate>
bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline,
               Predicate pred) {
  detail::TimedWait wait(lock, cv, deadline);
  while (!pred() && wait.block()) {
  }
  wait.finish();
  return pred();
}

template <class Predicate>
bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t ns,
             Predicate pred) {
  return waitUntil(lock, cv, deadlineAfter(ns), pred);
}

// An untimed wait; under the virtual clock it counts as waiting on the clock.
template <class Predicate>
void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Predicate pred) {
  waitUntil(lock, cv, kNever, pred);
}

// cv.notify_all(); under the virtual clock the threads this wakes are put in
// line (see above) and the next advance waits for them to settle. Call it
// with the waiters' mutex held for that to be exact.
PLATFORM_CLOCK_EXPORT void notifyAll(std::condition_variable& cv);

// A start of a thread announced to the clock; empty under the real clock.
struct ThreadStart {
  uint64_t epoch = 0;
};

// In the starting thread, before it creates the thread.
PLATFORM_CLOCK_EXPORT ThreadStart threadStarting();
// First thing in the new thread: from here it is in line like a woken thread.
PLATFORM_CLOCK_EXPORT void threadStarted(ThreadStart start);
// In the starting thread when creating the thread failed.
PLATFORM_CLOCK_EXPORT void threadNotStarted(ThreadStart start);

// A std::thread running f, started as above.
template <class Function>
std::thread startThread(Function&& f) {
  const ThreadStart start = threadStarting();
  try {
    return std::thread([start, f = std::forward<Function>(f)]() mutable {
      threadStarted(start);
      f();
    });
  } catch (...) {
    threadNotStarted(start);
    throw;
  }
}

// Test control. Switch the mode while no thread waits on the clock.
PLATFORM_CLOCK_EXPORT void useVirtualClock(uint64_t startNanos = kVirtualStart);
PLATFORM_CLOCK_EXPORT void useRealClock();
PLATFORM_CLOCK_EXPORT bool isVirtual();

// Sets how long a woken thread may run, in real time, before the process
// aborts; a test of that report sets it short.
PLATFORM_CLOCK_EXPORT void setSettleLimit(std::chrono::milliseconds limit);

// Virtual clock only; one advancing thread at a time, holding no lock that a
// waiter uses. Time never goes back: advanceTo a past time does nothing.
PLATFORM_CLOCK_EXPORT void advance(uint64_t ns);
PLATFORM_CLOCK_EXPORT void advanceTo(uint64_t time);

// How many waits are parked on the current virtual timeline, with or without
// a deadline.
PLATFORM_CLOCK_EXPORT size_t pendingWaiters();
// Waits, in real time up to realTimeout, until at least count waits are
// parked on the current virtual timeline. Threads of the layers under test
// park too: to wait for threads of its own, a test counts from
// pendingWaiters() read before it starts them, or uses waitForThread().
PLATFORM_CLOCK_EXPORT bool waitForWaiters(
    size_t count, std::chrono::milliseconds realTimeout = std::chrono::seconds(10));
// Waits, in real time up to realTimeout, until the thread is parked on the
// virtual clock and not in line to run, so a test can advance once that
// thread sleeps.
PLATFORM_CLOCK_EXPORT bool waitForThread(
    std::thread::id thread, std::chrono::milliseconds realTimeout = std::chrono::seconds(10));

}  // namespace platform::clock
