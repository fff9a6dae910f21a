#pragma once
// The test's Qt main thread on virtual time: while the main thread does its
// work (runs its event loop, or a call into the layer), a second thread moves
// the virtual clock on by a millisecond whenever the main thread waits on it.

#include <PlatformClock/PlatformClock.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace devicetest {

inline constexpr uint64_t kMs = 1'000'000;

template <class Work>
auto onMainAdvancing(Work&& work) {
  const std::thread::id main = std::this_thread::get_id();
  std::mutex mutex;
  std::condition_variable stopped;  // the driver took over, or ended
  std::atomic<bool> done{false};
  bool driving = false;
  bool driverEnded = false;
  std::thread driver([&] {
    // The clock never puts its driver in line on a notify; until this thread
    // has advanced, that is still the main thread, whose wake-ups the
    // advances below would not wait for.
    platform::clock::advance(0);
    {
      std::lock_guard lock(mutex);
      driving = true;
      platform::clock::notifyAll(stopped);
    }
    while (!done) {
      if (platform::clock::waitForThread(main, std::chrono::milliseconds(2)) && !done) {
        platform::clock::advance(kMs);
      }
    }
    std::lock_guard lock(mutex);
    driverEnded = true;
    platform::clock::notifyAll(stopped);
  });
  // The main thread may have been released by an advance still under way:
  // it waits on the clock, not in the join, so that advance can end.
  struct Stop {
    std::mutex& mutex;
    std::condition_variable& stopped;
    std::atomic<bool>& done;
    bool& driverEnded;
    std::thread& driver;
    ~Stop() {
      {
        std::unique_lock lock(mutex);
        done = true;
        platform::clock::wait(lock, stopped, [&] { return driverEnded; });
      }
      driver.join();
      // The main thread drives the clock again, so it may block as it likes.
      platform::clock::advance(0);
    }
  } stop{mutex, stopped, done, driverEnded, driver};
  {
    std::unique_lock lock(mutex);
    platform::clock::wait(lock, stopped, [&] { return driving; });
  }
  return work();
}

// Runs the main thread's event loop until pred() holds or the budget of
// virtual time is spent; pred()'s last answer.
template <class Predicate>
bool runUntil(Predicate pred, uint64_t budget = 20'000 * kMs) {
  return onMainAdvancing([&] {
    // Wakes the loop every millisecond, so the budget is looked at.
    QTimer tick;
    tick.start(1);
    const uint64_t deadline = platform::clock::nowNanos() + budget;
    bool met = pred();
    while (!met && platform::clock::nowNanos() < deadline) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      met = pred();
    }
    return met;
  });
}

// Runs the event loop for a stretch of virtual time.
inline void runFor(uint64_t duration) {
  const uint64_t until = platform::clock::nowNanos() + duration;
  runUntil([&] { return platform::clock::nowNanos() >= until; }, duration + kMs);
}

}  // namespace devicetest
