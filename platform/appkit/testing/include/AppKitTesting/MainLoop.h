#pragma once
// For tests on the main thread: runs the main run loop on the calling thread
// while a helper thread moves the virtual clock on (AdvancingAround.h).

#include <AppKit/NSApplication.h>
#include <CoreFoundation/CFRunLoop.h>
#include <PlatformClock/PlatformClock.h>
#include <PlatformClockTesting/AdvancingAround.h>

namespace appkit_testing {

using platform::clock::testing::kMs;

using platform::clock::testing::advancingAround;

// Runs the main run loop, as the application's loop does (queued events
// before the run loop's timers), until pred() holds or limitNanos of virtual
// time have passed; returns pred()'s last value.
template <class Predicate>
bool runMainLoopUntil(Predicate pred, uint64_t limitNanos = 10'000 * kMs) {
  const uint64_t end = platform::clock::deadlineAfter(limitNanos);
  return advancingAround([&] {
    while (!pred() && platform::clock::nowNanos() < end) {
      if (NSApp != nullptr) NSApp->sendQueuedEvents();
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.001, true);
    }
    return pred();
  });
}

// Runs the main run loop for this much virtual time.
inline void runMainLoopFor(uint64_t nanos) {
  const uint64_t end = platform::clock::deadlineAfter(nanos);
  runMainLoopUntil([&] { return platform::clock::nowNanos() >= end; }, nanos);
}

}  // namespace appkit_testing
