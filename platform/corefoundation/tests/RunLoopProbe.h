#pragma once
// Sources and timers whose callouts record what happened, for the run-loop tests.

#include <CoreFoundation/CFRunLoop.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace runloop_test {

struct SourceProbe {
  std::atomic<int> performed{0};
  std::atomic<int> scheduled{0};
  std::atomic<int> cancelled{0};
  std::function<void()> onPerform;  // runs on the loop's thread inside perform

  // The caller owns the returned reference.
  CFRunLoopSourceRef make(CFIndex order = 0) {
    CFRunLoopSourceContext context{};
    context.info = this;
    context.schedule = [](void* info, CFRunLoopRef, CFRunLoopMode) {
      ++static_cast<SourceProbe*>(info)->scheduled;
    };
    context.cancel = [](void* info, CFRunLoopRef, CFRunLoopMode) {
      ++static_cast<SourceProbe*>(info)->cancelled;
    };
    context.perform = [](void* info) {
      auto* probe = static_cast<SourceProbe*>(info);
      ++probe->performed;
      if (probe->onPerform) probe->onPerform();
    };
    return CFRunLoopSourceCreate(kCFAllocatorDefault, order, &context);
  }
};

struct TimerProbe {
  std::mutex mutex;
  std::vector<CFAbsoluteTime> fires;  // CFAbsoluteTimeGetCurrent() at each fire
  std::function<void(CFRunLoopTimerRef)> onFire;

  int count() {
    std::lock_guard lock(mutex);
    return int(fires.size());
  }

  // The caller owns the returned reference.
  CFRunLoopTimerRef make(CFAbsoluteTime fireDate, CFTimeInterval interval) {
    CFRunLoopTimerContext context{};
    context.info = this;
    return CFRunLoopTimerCreate(
        kCFAllocatorDefault, fireDate, interval, 0, 0,
        [](CFRunLoopTimerRef timer, void* info) {
          auto* probe = static_cast<TimerProbe*>(info);
          {
            std::lock_guard lock(probe->mutex);
            probe->fires.push_back(CFAbsoluteTimeGetCurrent());
          }
          if (probe->onFire) probe->onFire(timer);
        },
        &context);
  }
};

}  // namespace runloop_test
