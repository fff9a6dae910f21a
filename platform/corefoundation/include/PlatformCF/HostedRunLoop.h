#pragma once
// A thread's run loop driven from inside another event loop (the Qt main
// loop hosting the main thread's run loop) instead of CFRunLoopRun. Not a
// platform API: ours, for the Linux build. The host loop waits inside
// runHostedPass, so its wait is a wait on the platform clock like any other.
//
// Use, on the run loop's own thread, for each pass of the host loop:
//   1. ticket = wakeTicket(rl), before the host looks at its own work;
//   2. the host does its own work (posted events, its timers);
//   3. runHostedPass(mode, deadline, ticket), with the deadline of the
//      host's next timer, or the current time when the host has work left.
// The host's own wake-ups from other threads go through CFRunLoopWakeUp, so
// one taken after step 1 ends the wait of step 3.

#include <CoreFoundation/CFRunLoop.h>

#include <cstdint>

namespace platform::runloop {

// Counts the loop's wake-ups: sources signalled, CFRunLoopWakeUp and
// CFRunLoopStop, timers added, removed or given a new fire date.
CF_EXPORT uint64_t wakeTicket(CFRunLoopRef rl);

// One pass of the current thread's loop in mode: fires the due timers and
// performs the signalled sources. When it ran nothing and the loop has not
// been woken since ticket, it first waits on the platform clock until a
// wake-up, a timer of the mode or the deadline (platform-clock nanoseconds),
// whichever comes first. Unlike CFRunLoopRunInMode it waits even in an empty
// mode, since the host has work of its own; a CFRunLoopStop meanwhile has no
// run to end and is dropped. Returns whether it ran a timer or a source.
CF_EXPORT bool runHostedPass(CFRunLoopMode mode, uint64_t deadline, uint64_t ticket);

}  // namespace platform::runloop
