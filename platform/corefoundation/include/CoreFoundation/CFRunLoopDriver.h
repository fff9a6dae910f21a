#pragma once
// Driving a run loop from a foreign event loop (the Qt main loop driving the
// main thread's run loop, for instance) instead of CFRunLoopRun. Not a
// platform API: ours, for the Linux build.
//
// The run loop's wake descriptor is an eventfd that becomes readable whenever
// the loop has work: a source signalled, a CFRunLoopWakeUp or CFRunLoopStop,
// a timer added, removed or given a new fire date. It is readable once right
// after it is first asked for, so work already pending is not missed.
//
// Recipe, on the run loop's own thread:
//   1. Watch wakeFileDescriptor(rl) for reading (a QSocketNotifier).
//   2. Keep one single-shot foreign timer armed for
//      CFRunLoopGetNextTimerFireDate(rl, kCFRunLoopDefaultMode) minus
//      CFAbsoluteTimeGetCurrent() (none when that date is 0; at once when past).
//   3. When either fires: drainWakeFileDescriptor(rl) first, then
//      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), which fires due
//      timers, performs a signalled source and returns without blocking.
//      Then re-arm the timer as in step 2.
// If a signalled source is left over when CFRunLoopRunInMode returns, the
// descriptor is readable again, so nothing waits for an unrelated event.

#include <CoreFoundation/CFRunLoop.h>

namespace platform::runloop {

CF_EXPORT int wakeFileDescriptor(CFRunLoopRef rl);
CF_EXPORT void drainWakeFileDescriptor(CFRunLoopRef rl);

}  // namespace platform::runloop
