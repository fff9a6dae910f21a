/*
 * Runs timers and signalled sources for a thread's loop, one mode at a time, and sleeps when there
 * is nothing to do. A pass picks the due items under one shared lock, releases the lock around
 * each callout, and checks each item again before using it. Other threads change the state under
 * that lock and raise a wake count; the loop notes the count before a pass and sleeps only while
 * it is unchanged, so a wake-up during a callout is not lost. Cancel callbacks and releases are
 * queued and run with the lock released, as they may call back into this code.
 */
#include <CoreFoundation/CFString.h>
#include <PlatformCF/CFText.h>
#include <PlatformCF/HostedRunLoop.h>
#include <PlatformClock/PlatformClock.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CFRunLoopInternal.h"

const CFRunLoopMode kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFRunLoopMode kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

namespace clk = platform::clock;
using cf::runloop::Deferred;

namespace cf::runloop {

// One lock serves all loops, since a source can be scheduled on several of them. It is not
// recursive, so client code must run with it released.
std::mutex& lock() {
  // Never destroyed: threads may still end, and tear down their loops, during exit.
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}

void Deferred::cancel(__CFRunLoopSource* source, CFRunLoopRef rl, CFStringRef mode) {
  // Only queues the call and does not retain the source, so the source must stay alive until run,
  // for instance through a release queued in the same object.
  if (source->context.cancel != nullptr) cancels_.push_back({source, rl, mode});
}

void Deferred::run() {
  std::vector<Cancel> cancels;
  // The lists are swapped out first, so a callback that queues more does not change the vector
  // being walked. Cancels come before releases because a release may destroy the source or mode
  // string that a cancel still uses.
  cancels.swap(cancels_);
  for (const Cancel& c : cancels) c.source->context.cancel(c.source->context.info, c.rl, c.mode);
  std::vector<CFTypeRef> releases;
  releases.swap(releases_);
  for (CFTypeRef ref : releases) CFRelease(ref);
}

}  // namespace cf::runloop

__CFRunLoop::__CFRunLoop() : Object(cf::kTypeRunLoop) {}

__CFRunLoop::~__CFRunLoop() {
  // Declared outside the guarded block so that it outlives the lock and the queued releases are
  // not run while the lock is held.
  Deferred deferred;
  {
    std::lock_guard guard(cf::runloop::lock());
    clear(deferred, false);
  }
}

std::string __CFRunLoop::describe() const {
  char text[64];
  std::snprintf(text, sizeof text, "<CFRunLoop %p>", static_cast<const void*>(this));
  return text;
}

// Call with the lock held. Raising the count matters as much as the notification: a loop that is
// not waiting yet finds the count changed and does not go to sleep.
void __CFRunLoop::poke() {
  ++wakeCount;
  clk::notifyAll(cv);
}

bool __CFRunLoop::isCommon(const std::string& mode) const {
  return commonModes.count(mode) != 0;
}

namespace {

// Lists the items of a mode, plus those of the common set if the mode is a common one. An item
// added to both appears once, so it does not fire twice in a pass. The pointers are borrowed and
// hold only while the lock is kept.
template <typename T>
std::vector<T*> itemsIn(const __CFRunLoop& rl, const std::string& mode,
                        std::vector<T*> __CFRunLoop::Items::*list) {
  std::vector<T*> found;
  auto add = [&](const std::string& name) {
    auto it = rl.modes.find(name);
    if (it == rl.modes.end()) return;
    for (T* item : it->second.*list)
      if (std::find(found.begin(), found.end(), item) == found.end()) found.push_back(item);
  };
  add(mode);
  if (rl.isCommon(mode)) add(cf::runloop::kCommonModes);
  return found;
}

}  // namespace

std::vector<__CFRunLoopSource*> __CFRunLoop::sourcesIn(const std::string& mode) const {
  return itemsIn(*this, mode, &Items::sources);
}

std::vector<__CFRunLoopTimer*> __CFRunLoop::timersIn(const std::string& mode) const {
  return itemsIn(*this, mode, &Items::timers);
}

// Call with the lock held. Empties each mode and queues one release per list entry, so a timer in
// two modes is released twice, once for each. With cancel set, sources are also told that they
// left the loop.
void __CFRunLoop::clear(Deferred& deferred, bool cancel) {
  for (auto& [mode, items] : modes) {
    for (__CFRunLoopSource* source : items.sources) {
      auto& schedules = source->schedules;
      for (auto it = schedules.begin(); it != schedules.end(); ++it) {
        if (it->rl == this && it->mode == mode) {
          if (cancel) deferred.cancel(source, this, it->modeRef);
          deferred.release(it->modeRef);
          schedules.erase(it);
          // Erasing makes the iterator invalid, so the search has to end here.
          break;
        }
      }
      deferred.release(source);
    }
    for (__CFRunLoopTimer* timer : items.timers) {
      timer->rl = nullptr;
      timer->modes.clear();
      deferred.release(timer);
    }
  }
  modes.clear();
}

namespace {

bool onMainThread() {
  // On Linux the main thread's id equals the process id.
  return gettid() == getpid();
}

__CFRunLoop* gMainLoop = nullptr;  // under the lock; lives as long as the process

// A thread's own loop, torn down when the thread ends.
struct ThreadLoop {
  ~ThreadLoop() {
    if (rl == nullptr) return;
    {
      // This scope ends before the loop is released below, because the queued cancels carry a
      // pointer to the loop.
      Deferred deferred;
      {
        std::lock_guard guard(cf::runloop::lock());
        rl->clear(deferred, true);
      }
    }
    CFRelease(rl);
  }
  __CFRunLoop* rl = nullptr;
};

thread_local ThreadLoop tThreadLoop;

// Must be called without the lock, since CFRunLoopGetMain takes it on the main thread. Other
// threads get their loop on first use, and no lock is needed for that because the variable belongs
// to the thread.
__CFRunLoop* currentLoop() {
  if (onMainThread()) return cf::runloop::loop(CFRunLoopGetMain());
  if (tThreadLoop.rl == nullptr) tThreadLoop.rl = new __CFRunLoop;
  return tThreadLoop.rl;
}

uint64_t deadlineIn(CFTimeInterval seconds) {
  // Written this way round so that NaN, like zero and negative times, gives a deadline that has
  // already come.
  if (!(seconds > 0)) return clk::nowNanos();
  const double nanos = seconds * 1e9;
  // Tested before the cast, since converting a double too large for the integer type is undefined.
  // Half a second becomes 500000000 nanoseconds.
  if (nanos >= double(clk::kNever)) return clk::kNever;
  return clk::deadlineAfter(uint64_t(nanos));
}

bool isEmpty(const __CFRunLoop& rl, const std::string& mode) {
  return rl.sourcesIn(mode).empty() && rl.timersIn(mode).empty();
}

uint64_t nextFireNanos(const __CFRunLoop& rl, const std::string& mode) {
  uint64_t next = clk::kNever;
  for (const __CFRunLoopTimer* timer : rl.timersIn(mode))
    if (!timer->firing) next = std::min(next, timer->fireNanos);
  return next;
}

void releaseUnlocked(std::unique_lock<std::mutex>& lock, Deferred& deferred) {
  lock.unlock();
  deferred.run();
  lock.lock();
}

// Enters and leaves with the lock held but releases it during callouts. The time is read once, so
// a timer that becomes due during the pass waits for the next one. Timers fire by date, then by
// order.
bool fireDueTimers(__CFRunLoop& rl, const std::string& mode, std::unique_lock<std::mutex>& lock) {
  const uint64_t now = clk::nowNanos();
  std::vector<__CFRunLoopTimer*> due;
  for (__CFRunLoopTimer* timer : rl.timersIn(mode))
    if (!timer->firing && timer->fireNanos <= now) due.push_back(timer);
  if (due.empty()) return false;
  std::stable_sort(
      due.begin(), due.end(), [](const __CFRunLoopTimer* a, const __CFRunLoopTimer* b) {
        return a->fireNanos != b->fireNanos ? a->fireNanos < b->fireNanos : a->order < b->order;
      });
  Deferred deferred;
  for (__CFRunLoopTimer* timer : due) {
    // Another thread or a callout may drop the last other reference while the lock is released, so
    // each timer is kept alive until the pass is over.
    CFRetain(timer);
    deferred.release(timer);
  }
  bool fired = false;
  for (__CFRunLoopTimer* timer : due) {
    // An earlier callout may have removed, invalidated or re-dated it.
    if (!timer->valid || timer->firing || !timer->runsIn(rl, mode) || timer->fireNanos > now)
      continue;
    fired = true;
    const bool repeats = timer->intervalNanos != 0;
    // The next date is set before the callout, so a date the callout sets itself is not
    // overwritten.
    if (repeats) timer->scheduleNextAfter(now);
    timer->firing = true;
    lock.unlock();
    if (timer->callout != nullptr)
      timer->callout(reinterpret_cast<CFRunLoopTimerRef>(timer), timer->context.info);
    lock.lock();
    timer->firing = false;
    // A timer without an interval is finished after one callout, even if the callout gave it a new
    // date.
    if (!repeats) timer->invalidate(deferred);
  }
  releaseUnlocked(lock, deferred);
  return fired;
}

// Performs the mode's signalled sources from the lowest order up, with the lock released around
// each. With justOne it stops after the first; the others stay signalled for a later pass.
bool performSignalledSources(__CFRunLoop& rl, const std::string& mode, bool justOne,
                             std::unique_lock<std::mutex>& lock) {
  std::vector<__CFRunLoopSource*> signalled;
  for (__CFRunLoopSource* source : rl.sourcesIn(mode))
    if (source->signalled) signalled.push_back(source);
  if (signalled.empty()) return false;
  std::stable_sort(
      signalled.begin(), signalled.end(),
      [](const __CFRunLoopSource* a, const __CFRunLoopSource* b) { return a->order < b->order; });
  Deferred deferred;
  for (__CFRunLoopSource* source : signalled) {
    CFRetain(source);
    deferred.release(source);
  }
  bool handled = false;
  for (__CFRunLoopSource* source : signalled) {
    if (!source->valid || !source->signalled || !source->runsIn(rl, mode)) continue;
    // Cleared before the callback, so a signal that arrives while it runs is kept for the next
    // pass.
    source->signalled = false;
    lock.unlock();
    if (source->context.perform != nullptr) source->context.perform(source->context.info);
    lock.lock();
    handled = true;
    if (justOne) break;
  }
  releaseUnlocked(lock, deferred);
  return handled;
}

// Waits for a wake-up since seen, a timer of the mode or the deadline.
void waitForWork(__CFRunLoop& rl, const std::string& mode, uint64_t deadline, uint64_t seen,
                 std::unique_lock<std::mutex>& lock) {
  rl.waiting = true;
  // The timer date is worked out once before sleeping, so changes that bring a timer forward must
  // poke the loop to be noticed.
  clk::waitUntil(lock, rl.cv, std::min(deadline, nextFireNanos(rl, mode)),
                 [&] { return rl.wakeCount != seen || rl.stopPending; });
  rl.waiting = false;
}

}  // namespace

CFTypeID CFRunLoopGetTypeID(void) {
  return cf::kTypeRunLoop;
}

CFRunLoopRef CFRunLoopGetMain(void) {
  std::lock_guard guard(cf::runloop::lock());
  if (gMainLoop == nullptr) gMainLoop = new __CFRunLoop;
  return gMainLoop;
}

CFRunLoopRef CFRunLoopGetCurrent(void) {
  return currentLoop();
}

void CFRunLoopRun(void) {
  CFRunLoopRunResult result;
  do {
    // A timeout, even one after some 317 years, just starts another round; only a stop or an empty
    // mode ends the loop.
    result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e10, false);
  } while (result != kCFRunLoopRunStopped && result != kCFRunLoopRunFinished);
}

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode modeRef, CFTimeInterval seconds,
                                      Boolean returnAfterSourceHandled) {
  __CFRunLoop& rl = *currentLoop();
  const std::string mode = platform::cf::utf8Text(modeRef);
  const uint64_t deadline = deadlineIn(seconds);
  std::unique_lock lock(cf::runloop::lock());
  if (isEmpty(rl, mode)) return kCFRunLoopRunFinished;
  CFRunLoopRunResult result;
  for (;;) {
    // Read before the callouts run. If one of them, or another thread, pokes the loop during the
    // pass, the counts differ and the wait below returns at once.
    const uint64_t seen = rl.wakeCount;
    fireDueTimers(rl, mode, lock);
    const bool handled = performSignalledSources(rl, mode, returnAfterSourceHandled, lock);
    // A stop is looked at first, so it wins over a handled source, and it is used up by the
    // innermost run.
    if (rl.stopPending) {
      rl.stopPending = false;
      result = kCFRunLoopRunStopped;
      break;
    }
    if (handled && returnAfterSourceHandled) {
      result = kCFRunLoopRunHandledSource;
      break;
    }
    if (isEmpty(rl, mode)) {
      result = kCFRunLoopRunFinished;
      break;
    }
    // Checked after the pass, so a run of 0 seconds still does one round of work before it times
    // out.
    if (clk::nowNanos() >= deadline) {
      result = kCFRunLoopRunTimedOut;
      break;
    }
    waitForWork(rl, mode, deadline, seen, lock);
  }
  return result;
}

void CFRunLoopStop(CFRunLoopRef ref) {
  __CFRunLoop* rl = cf::runloop::loop(ref);
  if (rl == nullptr) return;
  std::lock_guard guard(cf::runloop::lock());
  // The flag stays set until a run or hosted pass on the loop clears it, so a stop sent between
  // passes still counts.
  rl->stopPending = true;
  rl->poke();
}

void CFRunLoopWakeUp(CFRunLoopRef ref) {
  __CFRunLoop* rl = cf::runloop::loop(ref);
  if (rl == nullptr) return;
  std::lock_guard guard(cf::runloop::lock());
  rl->poke();
}

Boolean CFRunLoopIsWaiting(CFRunLoopRef ref) {
  const __CFRunLoop* rl = cf::runloop::loop(ref);
  return rl != nullptr && rl->waiting.load();
}

void CFRunLoopAddCommonMode(CFRunLoopRef ref, CFRunLoopMode mode) {
  __CFRunLoop* rl = cf::runloop::loop(ref);
  if (rl == nullptr || mode == nullptr) return;
  const std::string name = platform::cf::utf8Text(mode);
  std::lock_guard guard(cf::runloop::lock());
  rl->commonModes.insert(name);
  // Items of the common set now belong to this mode too, so a waiting loop has to look again.
  rl->poke();
}

CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef ref, CFRunLoopMode mode) {
  const __CFRunLoop* rl = cf::runloop::loop(ref);
  if (rl == nullptr) return 0;
  const std::string name = platform::cf::utf8Text(mode);
  std::lock_guard guard(cf::runloop::lock());
  const __CFRunLoopTimer* next = nullptr;
  for (const __CFRunLoopTimer* timer : rl->timersIn(name))
    if (next == nullptr || timer->fireNanos < next->fireNanos) next = timer;
  // The earliest timer is chosen by its clock time, but its calendar date is returned; 0 means
  // that the mode has no timer.
  return next ? next->fireDate : 0;
}

namespace platform::runloop {

uint64_t wakeTicket(CFRunLoopRef ref) {
  const __CFRunLoop* rl = ::cf::runloop::loop(ref);
  if (rl == nullptr) return 0;
  std::lock_guard guard(::cf::runloop::lock());
  return rl->wakeCount;
}

// Runs one pass and, if it did nothing, waits once and runs a second. Take the ticket with
// wakeTicket before checking for other work: with ticket 7 and a count of 8, something happened in
// between, so it returns without waiting. An empty mode does not end it early, unlike
// CFRunLoopRunInMode. The result tells whether a timer or source ran.
bool runHostedPass(CFRunLoopMode modeRef, uint64_t deadline, uint64_t ticket) {
  __CFRunLoop& rl = *currentLoop();
  const std::string mode = platform::cf::utf8Text(modeRef);
  std::unique_lock lock(::cf::runloop::lock());
  auto pass = [&] {
    const bool fired = fireDueTimers(rl, mode, lock);
    const bool performed = performSignalledSources(rl, mode, false, lock);
    // A stop only cuts the wait short here. Left set, it would make the next wait return at once
    // and end a later ordinary run.
    rl.stopPending = false;
    return fired || performed;
  };
  const bool ran = pass();
  if (ran || rl.wakeCount != ticket || clk::nowNanos() >= deadline) return ran;
  waitForWork(rl, mode, deadline, ticket, lock);
  return pass();
}

}  // namespace platform::runloop
