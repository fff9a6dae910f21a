/*
 * Creates timers, schedules them on a loop and works out when they fire next. A timer belongs to
 * at most one loop at a time but may be in several of its modes, and each mode holds one reference
 * to it. The fire time is kept both as an absolute date for callers and as platform-clock
 * nanoseconds for scheduling, and the two are set together. Changes that can affect a scheduled
 * timer's next fire poke its loop, so that a wait in progress is not left on old data.
 */
#include <PlatformCF/CFText.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CFRunLoopInternal.h"
#include "CFRunLoopTime.h"

using cf::runloop::Deferred;

namespace {

// A null context gives an all-null one, so the destructor then finds nothing to release.
CFRunLoopTimerContext retainedContext(const CFRunLoopTimerContext* context) {
  CFRunLoopTimerContext copy{};
  if (context == nullptr) return copy;
  copy = *context;
  if (copy.retain != nullptr && copy.info != nullptr)
    copy.info = const_cast<void*>(copy.retain(copy.info));
  return copy;
}

// Zero marks a one-shot timer, so a positive interval must never round down to it: 1e-10 s gives
// 0.1 ns, rounds to 0 and is raised to 1. Zero, negative and NaN intervals fail the test and give
// 0. Huge or infinite ones are capped, because converting a double beyond the integer's range is
// undefined.
uint64_t nanosOfInterval(CFTimeInterval interval) {
  if (!(interval > 0)) return 0;
  const double nanos = std::round(interval * 1e9);
  if (nanos >= 9.0e18) return uint64_t(9.0e18);
  return std::max<uint64_t>(1, uint64_t(nanos));
}

}  // namespace

// In the initializers, interval names the parameter, so nanosOfInterval sees the caller's value
// and does its own check for negatives and NaN.
__CFRunLoopTimer::__CFRunLoopTimer(CFAbsoluteTime fireDate, CFTimeInterval interval, CFIndex order,
                                   CFRunLoopTimerCallBack callout,
                                   const CFRunLoopTimerContext* context)
    : Object(cf::kTypeRunLoopTimer),
      interval(interval > 0 ? interval : 0),
      intervalNanos(nanosOfInterval(interval)),
      order(order),
      callout(callout),
      context(retainedContext(context)),
      fireDate(fireDate),
      fireNanos(cf::platformNanosAt(fireDate)) {}

__CFRunLoopTimer::~__CFRunLoopTimer() {
  if (context.release != nullptr && context.info != nullptr) context.release(context.info);
}

std::string __CFRunLoopTimer::describe() const {
  char text[96];
  std::snprintf(text, sizeof text, "<CFRunLoopTimer %p interval %llu ns order %ld>",
                static_cast<const void*>(this), static_cast<unsigned long long>(intervalNanos),
                order);
  return text;
}

// Matches a mode named directly, or one the loop counts as common when the timer was added to the
// common modes. A timer on another loop never matches.
bool __CFRunLoopTimer::runsIn(const __CFRunLoop& loop, const std::string& mode) const {
  if (rl != &loop) return false;
  for (const std::string& m : modes)
    if (m == mode || (m == cf::runloop::kCommonModes && loop.isCommon(mode))) return true;
  return false;
}

void __CFRunLoopTimer::setFireDate(CFAbsoluteTime date) {
  fireDate = date;
  fireNanos = cf::platformNanosAt(date);
}

// For repeating timers only, since it divides by intervalNanos. Whole missed periods are skipped
// instead of being fired in a burst, and the phase is kept: with fireNanos 100, interval 30 and
// now 170, missed is 2 and the next fire is 190. When now equals fireNanos the result is one full
// interval later, so it lies strictly after now.
void __CFRunLoopTimer::scheduleNextAfter(uint64_t now) {
  const uint64_t missed = now >= fireNanos ? (now - fireNanos) / intervalNanos : 0;
  fireNanos += (missed + 1) * intervalNanos;
  fireDate = cf::absoluteTimeAt(fireNanos);
}

// Needs the lock held by the caller. A second call returns early, so references are given back
// once.
void __CFRunLoopTimer::invalidate(Deferred& deferred) {
  if (!valid) return;
  valid = false;
  if (rl != nullptr) {
    for (const std::string& mode : modes) {
      cf::runloop::eraseOne(rl->modes[mode].timers, this);
      // One release for each mode, matching the retain made when the mode was added. They are
      // deferred because the last one would destroy this object while the loop still uses it.
      deferred.release(this);
    }
    rl->poke();
  }
  modes.clear();
  rl = nullptr;
}

CFTypeID CFRunLoopTimerGetTypeID(void) {
  return cf::kTypeRunLoopTimer;
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate,
                                       CFTimeInterval interval, CFOptionFlags, CFIndex order,
                                       CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context) {
  return reinterpret_cast<CFRunLoopTimerRef>(
      new __CFRunLoopTimer(fireDate, interval, order, callout, context));
}

void CFRunLoopAddTimer(CFRunLoopRef ref, CFRunLoopTimerRef timerRef, CFRunLoopMode mode) {
  __CFRunLoop* rl = cf::runloop::loop(ref);
  __CFRunLoopTimer* timer = cf::runloop::timer(timerRef);
  if (rl == nullptr || timer == nullptr || mode == nullptr) return;
  const std::string name = platform::cf::utf8Text(mode);
  std::lock_guard guard(cf::runloop::lock());
  // A timer already on another loop is left there; it must be removed from all its modes before it
  // can move.
  if (!timer->valid || (timer->rl != nullptr && timer->rl != rl)) return;
  if (std::find(timer->modes.begin(), timer->modes.end(), name) != timer->modes.end()) return;
  CFRetain(timer);
  timer->rl = rl;
  timer->modes.push_back(name);
  rl->modes[name].timers.push_back(timer);
  // The loop may be asleep until a later time than this timer's, so it has to look at its timers
  // again.
  rl->poke();
}

void CFRunLoopRemoveTimer(CFRunLoopRef ref, CFRunLoopTimerRef timerRef, CFRunLoopMode mode) {
  __CFRunLoop* rl = cf::runloop::loop(ref);
  __CFRunLoopTimer* timer = cf::runloop::timer(timerRef);
  if (rl == nullptr || timer == nullptr || mode == nullptr) return;
  const std::string name = platform::cf::utf8Text(mode);
  // Outlives the guard below, so a final release, which calls the context's release callback,
  // happens after unlocking.
  Deferred deferred;
  std::lock_guard guard(cf::runloop::lock());
  if (timer->rl != rl) return;
  auto it = std::find(timer->modes.begin(), timer->modes.end(), name);
  if (it == timer->modes.end()) return;
  timer->modes.erase(it);
  // Leaving the last mode detaches the timer, which lets it be added to a different loop.
  if (timer->modes.empty()) timer->rl = nullptr;
  cf::runloop::eraseOne(rl->modes[name].timers, timer);
  deferred.release(timer);
  rl->poke();
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef ref, CFRunLoopTimerRef timerRef, CFRunLoopMode mode) {
  const __CFRunLoop* rl = cf::runloop::loop(ref);
  const __CFRunLoopTimer* timer = cf::runloop::timer(timerRef);
  if (rl == nullptr || timer == nullptr) return false;
  const std::string name = platform::cf::utf8Text(mode);
  std::lock_guard guard(cf::runloop::lock());
  // Named modes include membership through the common modes, while the common modes are looked up
  // by their exact name.
  if (name != cf::runloop::kCommonModes) return timer->runsIn(*rl, name);
  return timer->rl == rl &&
         std::find(timer->modes.begin(), timer->modes.end(), name) != timer->modes.end();
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timerRef) {
  __CFRunLoopTimer* timer = cf::runloop::timer(timerRef);
  if (timer == nullptr) return;
  Deferred deferred;
  std::lock_guard guard(cf::runloop::lock());
  timer->invalidate(deferred);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timerRef) {
  const __CFRunLoopTimer* timer = cf::runloop::timer(timerRef);
  if (timer == nullptr) return false;
  std::lock_guard guard(cf::runloop::lock());
  return timer->valid;
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timerRef) {
  const __CFRunLoopTimer* timer = cf::runloop::timer(timerRef);
  if (timer == nullptr) return 0;
  std::lock_guard guard(cf::runloop::lock());
  return timer->fireDate;
}

// Also accepted for an unscheduled timer, where just the stored time changes and no loop needs
// waking.
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timerRef, CFAbsoluteTime fireDate) {
  __CFRunLoopTimer* timer = cf::runloop::timer(timerRef);
  if (timer == nullptr) return;
  std::lock_guard guard(cf::runloop::lock());
  timer->setFireDate(fireDate);
  if (timer->rl != nullptr) timer->rl->poke();
}

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timerRef) {
  const __CFRunLoopTimer* timer = cf::runloop::timer(timerRef);
  // No lock is needed, as the interval is const after construction. One-shot timers answer 0.
  return timer ? timer->interval : 0;
}
