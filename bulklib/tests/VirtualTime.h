#pragma once
// Runs a call of the plug-in on a thread of its own while this thread, the
// test's driver, moves the virtual clock on in small steps whenever that
// thread waits on it: the plug-in's retries and pauses take no real time.
// It also steps while the call waits for a thread that is still starting, so
// a test that times such a call exactly drives the clock itself.

#include <PlatformClock/PlatformClock.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>
#include <vector>

namespace bulktest {

inline constexpr uint64_t kMs = 1'000'000;

template <class Call>
auto onVirtualTime(Call call, uint64_t stepNanos = kMs) {
  using Result = std::invoke_result_t<Call>;
  std::atomic<bool> done{false};
  std::conditional_t<std::is_void_v<Result>, int, Result> result{};
  std::thread worker([&] {
    if constexpr (std::is_void_v<Result>) {
      call();
    } else {
      result = call();
    }
    done = true;
  });
  while (!done) {
    if (platform::clock::waitForThread(worker.get_id(), std::chrono::milliseconds(20)) && !done) {
      platform::clock::advance(stepNanos);
    }
  }
  worker.join();
  if constexpr (!std::is_void_v<Result>) return result;
}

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

}  // namespace bulktest

namespace bulktest {

// Lets virtual time run until pred() holds.
template <class Predicate>
void runUntil(Predicate pred) {
  onVirtualTime([&] {
    while (!pred()) platform::clock::sleepFor(kMs);
  });
}

}  // namespace bulktest
