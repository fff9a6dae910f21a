#pragma once
// Virtual-time helpers of the plug-in's tests: its retries and pauses take
// no real time.

#include <PlatformClock/PlatformClock.h>
#include <PlatformClock/RunAdvancing.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace bulktest {

inline constexpr uint64_t kMs = 1'000'000;

using platform::clock::runAdvancing;

// Runs the calls on threads of their own at once, moving the clock on while
// every one still running waits on it.
template <class Call>
void allOnVirtualTime(std::vector<Call> calls, uint64_t stepNanos = kMs) {
  std::vector<std::atomic<bool>> done(calls.size());
  std::vector<std::thread> workers;
  for (size_t i = 0; i < calls.size(); ++i) {
    workers.emplace_back([&, i] {
      calls[i]();
      done[i] = true;
    });
  }
  for (;;) {
    bool running = false;
    bool parked = true;
    for (size_t i = 0; i < workers.size(); ++i) {
      if (done[i]) continue;
      running = true;
      parked = parked &&
               platform::clock::waitForThread(workers[i].get_id(), std::chrono::milliseconds(20));
    }
    if (!running) break;
    if (parked) platform::clock::advance(stepNanos);
  }
  for (std::thread& worker : workers) worker.join();
}

// Virtual time since the timeline started.
inline uint64_t elapsedMs() {
  return (platform::clock::nowNanos() - platform::clock::kVirtualStart) / kMs;
}

// Lets virtual time run until pred() holds.
template <class Predicate>
void runUntil(Predicate pred) {
  runAdvancing([&] {
    while (!pred()) platform::clock::sleepFor(kMs);
  });
}

}  // namespace bulktest
