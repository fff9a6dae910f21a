#pragma once
// A point where a listener or IO proc stops until the test lets it go; the
// test can wait for it to arrive. Waits through the platform clock.

#include <PlatformClock/PlatformClock.h>

#include <condition_variable>
#include <mutex>

class Gate {
 public:
  // Called by the thread that stops here.
  void arriveAndWait() {
    std::unique_lock lock(lock_);
    ++arrived_;
    platform::clock::notifyAll(changed_);
    platform::clock::wait(lock, changed_, [&] { return open_; });
  }
  // Called by the thread that passes without stopping.
  void arrive() {
    std::lock_guard lock(lock_);
    ++arrived_;
    platform::clock::notifyAll(changed_);
  }
  void awaitArrivals(int count) {
    std::unique_lock lock(lock_);
    platform::clock::wait(lock, changed_, [&] { return arrived_ >= count; });
  }
  void open() {
    std::lock_guard lock(lock_);
    open_ = true;
    platform::clock::notifyAll(changed_);
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};
