/*
 * Runs event sources on one thread, with a recursive gate that keeps their work and runAction()
 * calls from overlapping. The thread computes the earliest deadline of the enabled sources, then
 * either fires them inside the gate or sleeps until that deadline or a new signal. mutex_ guards
 * the bookkeeping and is dropped while sources or actions run; the gate is what stays closed
 * around them. Every state change is announced on cv_, which all waiters share, each with its own
 * condition.
 */
#include <IOKit/IOEventSource.h>
#include <IOKit/IOWorkLoop.h>
#include <PlatformClock/PlatformClock.h>

#include <algorithm>

namespace clk = platform::clock;

OSDefineMetaClassAndStructors(IOWorkLoop, OSObject)

IOWorkLoop* IOWorkLoop::workLoop() {
  IOWorkLoop* loop = new IOWorkLoop;
  if (!loop->init()) {
    loop->release();
    return nullptr;
  }
  return loop;
}

bool IOWorkLoop::init() {
  if (!OSObject::init()) return false;
  thread_ = clk::startThread([this] { threadMain(); });
  return true;
}

void IOWorkLoop::free() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    clk::notifyAll(cv_);
  }
  // The last reference can go from an action running on the loop's own
  // thread: that thread then finishes the job when it leaves its loop.
  if (onThread()) {
    thread_.detach();
    freeOnExit_ = true;
    return;
  }
  // Wait on the clock first: a caller the virtual clock has put in line must
  // not block where the clock cannot see it while the loop finishes.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    clk::wait(lock, cv_, [&] { return exited_; });
  }
  thread_.join();
  finishFree();
}

// Runs after the loop has ended, either on the freeing thread after the join or on the loop's own
// thread as its last step.
void IOWorkLoop::finishFree() {
  for (IOEventSource* source : sources_) {
    source->setWorkLoop(nullptr);
    source->release();
  }
  sources_.clear();
  OSObject::free();
}

// The owner passes straight through and only deepens the gate. Closing it twice gives depth 2, and
// other threads stay out until the second openGate().
void IOWorkLoop::closeGateLocked(std::unique_lock<std::mutex>& lock) {
  const std::thread::id self = std::this_thread::get_id();
  clk::wait(lock, cv_, [&] { return gateDepth_ == 0 || gateOwner_ == self; });
  gateOwner_ = self;
  ++gateDepth_;
}

void IOWorkLoop::closeGate() {
  std::unique_lock<std::mutex> lock(mutex_);
  closeGateLocked(lock);
}

void IOWorkLoop::openGate() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (gateDepth_ > 0 && --gateDepth_ == 0) {
    gateOwner_ = std::thread::id();
    clk::notifyAll(cv_);
  }
}

bool IOWorkLoop::inGate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return gateDepth_ > 0 && gateOwner_ == std::this_thread::get_id();
}

bool IOWorkLoop::onThread() const {
  return std::this_thread::get_id() == thread_.get_id();
}

// Returns once the loop has taken the change into account. If this call raises generation_ from 4
// to 5, an acknowledgement of 4 is too old, and the loop must compute its deadlines again and
// acknowledge 5. Firing also ends the wait, because the loop may then be waiting for a gate this
// caller holds.
void IOWorkLoop::signalWorkAvailable() {
  std::unique_lock<std::mutex> lock(mutex_);
  const UInt64 generation = ++generation_;
  clk::notifyAll(cv_);
  // The loop's thread can't wait for its own acknowledgement; it sees the new generation when it
  // next goes round.
  if (onThread()) return;
  clk::wait(lock, cv_, [&] {
    return acknowledged_ >= generation || state_ == LoopState::Firing || stopping_;
  });
}

// The caller must hold the gate, as its whole depth is given up here. A depth of 2 is saved,
// others may enter during the sleep, and 2 is restored afterwards, so the caller's openGate()
// calls still balance.
int IOWorkLoop::sleepGate(void* event, AbsoluteTime deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  const int depth = gateDepth_;
  gateDepth_ = 0;
  gateOwner_ = std::thread::id();
  Sleeper sleeper{event, false};
  sleepers_.push_back(&sleeper);
  clk::notifyAll(cv_);
  const bool woken = clk::waitUntil(lock, cv_, deadline, [&] { return sleeper.woken; });
  // The entry lives on this stack frame, so it must leave the list before the function returns.
  sleepers_.erase(std::find(sleepers_.begin(), sleepers_.end(), &sleeper));
  clk::wait(lock, cv_, [&] { return gateDepth_ == 0; });
  gateOwner_ = std::this_thread::get_id();
  gateDepth_ = depth;
  return woken ? THREAD_AWAKENED : THREAD_TIMED_OUT;
}

// Sleepers already marked are skipped, so two oneThread calls before either sleeper runs wake two
// different ones, in the order they went to sleep.
void IOWorkLoop::wakeupGate(void* event, bool oneThread) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Sleeper* sleeper : sleepers_) {
    if (sleeper->event == event && !sleeper->woken) {
      sleeper->woken = true;
      if (oneThread) break;
    }
  }
  clk::notifyAll(cv_);
}

IOReturn IOWorkLoop::addEventSource(IOEventSource* source) {
  if (!source) return kIOReturnBadArgument;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding a source twice succeeds without a second reference, matching the single release on
    // removal.
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) {
      return kIOReturnSuccess;
    }
    source->retain();
    source->setWorkLoop(this);
    sources_.push_back(source);
  }
  // Called after mutex_ is released, since it locks the same mutex.
  signalWorkAvailable();
  return kIOReturnSuccess;
}

IOReturn IOWorkLoop::removeEventSource(IOEventSource* source) {
  if (!source) return kIOReturnBadArgument;
  // With the gate closed, no other thread can be in the middle of this source's work when it is
  // detached. An action on the loop's own thread can still remove a source, as the gate is
  // recursive.
  closeGate();
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(sources_.begin(), sources_.end(), source);
    if (it != sources_.end()) {
      sources_.erase(it);
      found = true;
    }
  }
  if (found) source->setWorkLoop(nullptr);
  openGate();
  if (!found) return kIOReturnBadArgument;
  source->release();
  return kIOReturnSuccess;
}

IOReturn IOWorkLoop::runAction(Action action, OSObject* target, void* arg0, void* arg1, void* arg2,
                               void* arg3) {
  if (!action) return kIOReturnBadArgument;
  closeGate();
  IOReturn result = action(target, arg0, arg1, arg2, arg3);
  openGate();
  return result;
}

void IOWorkLoop::threadMain() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    state_ = LoopState::Computing;
    // Read before the deadlines are computed, so that a signal arriving during the computation
    // shows up as a difference below.
    const UInt64 seen = generation_;
    std::vector<IOEventSource*> sources = sources_;
    // These references keep the sources alive while mutex_ is open and another thread may remove
    // them.
    for (IOEventSource* source : sources) source->retain();
    lock.unlock();
    UInt64 next = clk::kNever;
    for (IOEventSource* source : sources) {
      if (source->isEnabled()) next = std::min(next, source->nextDeadline());
    }
    const bool due = next <= clk::nowNanos();
    if (due) {
      lock.lock();
      // Announced before waiting for the gate, to release a gate holder that is blocked in
      // signalWorkAvailable().
      state_ = LoopState::Firing;
      clk::notifyAll(cv_);
      closeGateLocked(lock);
      lock.unlock();
      for (IOEventSource* source : sources) {
        // A source may have been removed or disabled since the snapshot, or by the action of one
        // before it.
        if (source->getWorkLoop() == this && source->isEnabled()) {
          source->checkForWork(clk::nowNanos());
        }
      }
    }
    for (IOEventSource* source : sources) source->release();
    lock.lock();
    if (due) {
      // Opens the gate by hand because mutex_ is already held and openGate() would lock it again.
      if (--gateDepth_ == 0) {
        gateOwner_ = std::thread::id();
        clk::notifyAll(cv_);
      }
      continue;
    }
    // A signal came in during the computation, so next may be stale; go round again instead of
    // sleeping on it.
    if (stopping_ || generation_ != seen) continue;
    state_ = LoopState::Idle;
    acknowledged_ = seen;
    clk::notifyAll(cv_);
    clk::waitUntil(lock, cv_, next, [&] { return generation_ != seen || stopping_; });
  }
  exited_ = true;
  clk::notifyAll(cv_);
  // Must be unlocked first, as finishFree() ends the object that holds the mutex. When another
  // thread frees the loop, its join keeps the object alive until freeOnExit_ has been read.
  lock.unlock();
  if (freeOnExit_) finishFree();
}
