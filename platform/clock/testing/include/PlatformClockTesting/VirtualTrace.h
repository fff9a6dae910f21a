#pragma once
// A trace that threads of a test add lines to, each led by the virtual time
// since the start of the timeline in the given unit, to compare runs by.

#include <PlatformClock/PlatformClock.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform::clock::testing {

class VirtualTrace {
 public:
  explicit VirtualTrace(uint64_t unitNanos = 1) : unit_(unitNanos) {}

  void add(const std::string& what) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::to_string((nowNanos() - kVirtualStart) / unit_) + " " + what);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  const uint64_t unit_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace platform::clock::testing
