#pragma once
// For tests: runs a call on a thread of its own while the calling thread moves
// the virtual clock on by a step whenever that thread waits on it, so the
// call's pauses, retries and timeouts take no real time. It also steps while
// the call waits for a thread that is still starting, so a test that times
// such a call exactly drives the clock itself.

#include <PlatformClock/PlatformClock.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>

namespace platform::clock {

template <class Call>
auto runAdvancing(Call&& call, uint64_t stepNanos = 1'000'000) {
  using Result = std::invoke_result_t<Call&>;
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
    if (waitForThread(worker.get_id(), std::chrono::milliseconds(5)) && !done) advance(stepNanos);
  }
  worker.join();
  if constexpr (!std::is_void_v<Result>) return result;
}

}  // namespace platform::clock
