#pragma once
// For tests: runs a call on the calling thread while a helper thread moves
// the virtual clock on by a step whenever the calling thread waits on it.
// Meanwhile the helper is the clock's driver, so the call must not block
// outside the clock (joining a thread, say); afterwards the caller is the
// driver again.

#include <PlatformClock/PlatformClock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::clock::testing {

inline constexpr uint64_t kMs = 1'000'000;

template <class Call>
auto advancingAround(Call&& call, uint64_t stepNanos = kMs) {
  struct Helper {
    std::atomic<bool> done{false};
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    std::thread thread;
    // The helper may be inside an advance that waits for this thread to
    // wait on the clock again, so the end is awaited on the clock, not by a
    // plain join alone.
    ~Helper() {
      done = true;
      {
        std::unique_lock held(lock);
        platform::clock::wait(held, ended, [&] { return finished; });
      }
      thread.join();
      // The caller drives the clock again, so it may block and join as it likes.
      platform::clock::advance(0);
    }
  } helper;
  const std::thread::id self = std::this_thread::get_id();
  helper.thread = std::thread([&helper, self, stepNanos] {
    while (!helper.done) {
      if (platform::clock::waitForThread(self, std::chrono::milliseconds(5)) && !helper.done)
        platform::clock::advance(stepNanos);
    }
    std::lock_guard held(helper.lock);
    helper.finished = true;
    platform::clock::notifyAll(helper.ended);
  });
  return call();
}

}  // namespace platform::clock::testing
