/*
 * Routes the clock's calls either to steady_clock or to the VirtualTimeline, by whether gVirtual
 * is set. A wait is a TimedWait: block() returns true when the caller should check its condition
 * again and false once the deadline has come, and finish() takes the wait off the timeline.
 * Sleeping is such a wait with a condition that stays false.
 */
#include <PlatformClock/PlatformClock.h>

#include <limits>

#include "VirtualTimeline.h"

namespace platform::clock {

namespace {

uint64_t realNanos() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// Deadlines beyond what steady_clock can hold are never reached in practice.
constexpr uint64_t kLatestRealDeadline = uint64_t(std::numeric_limits<int64_t>::max());

}  // namespace

uint64_t nowNanos() {
  if (gVirtual.load(std::memory_order_acquire)) return gVirtualNow.load(std::memory_order_acquire);
  return realNanos();
}

uint64_t deadlineAfter(uint64_t ns) {
  const uint64_t now = nowNanos();
  // Comparing with the room left below kNever keeps the sum from overflowing: a span that would
  // reach kNever becomes kNever, a wait without a deadline.
  return ns >= kNever - now ? kNever : now + ns;
}

void sleepUntil(uint64_t deadline) {
  // Each thread sleeps on its own condition variable, which nothing else notifies.
  thread_local std::mutex mutex;
  thread_local std::condition_variable cv;
  std::unique_lock lock(mutex);
  waitUntil(lock, cv, deadline, [] { return false; });
}

void sleepFor(uint64_t ns) {
  sleepUntil(deadlineAfter(ns));
}

namespace detail {

// The clock is chosen here for the whole life of the wait. block() and finish() go by thread_, so
// a change of clocks midway cannot split one wait between the two.
TimedWait::TimedWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                     uint64_t deadline)
    : lock_(lock),
      mutex_(lock.mutex()),
      cv_(cv),
      deadline_(deadline),
      thread_(isVirtual() ? &currentThread() : nullptr) {}

TimedWait::~TimedWait() {
  finish();
}

bool TimedWait::block() {
  if (thread_ != nullptr) return VirtualTimeline::instance().block(*this);
  if (deadline_ > kLatestRealDeadline) {
    cv_.wait(lock_);
    return true;
  }
  if (realNanos() >= deadline_) return false;
  cv_.wait_until(
      lock_, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(int64_t(deadline_))));
  return true;
}

void TimedWait::finish() {
  // The destructor calls this too, so a second call must do nothing.
  if (finished_) return;
  finished_ = true;
  if (thread_ != nullptr) VirtualTimeline::instance().finish(*this);
}

}  // namespace detail

void notifyAll(std::condition_variable& cv) {
  // The waiters get their places in line before they are woken; otherwise one could run on before
  // it had a turn to wait for.
  if (isVirtual()) VirtualTimeline::instance().propagate(cv);
  cv.notify_all();
}

ThreadStart threadStarting() {
  return isVirtual() ? VirtualTimeline::instance().startingThread() : ThreadStart{};
}

void threadStarted(ThreadStart start) {
  // start() raises the epoch before it turns the virtual clock on, so a start announced on a
  // virtual timeline never carries epoch 0.
  if (start.epoch != 0) VirtualTimeline::instance().startedThread(start, true);
}

void threadNotStarted(ThreadStart start) {
  if (start.epoch != 0) VirtualTimeline::instance().startedThread(start, false);
}

void useVirtualClock(uint64_t startNanos) {
  VirtualTimeline::instance().start(startNanos);
}

void useRealClock() {
  gVirtual.store(false, std::memory_order_release);
}

bool isVirtual() {
  return gVirtual.load(std::memory_order_acquire);
}

void advance(uint64_t ns) {
  const uint64_t now = nowNanos();
  // Stops one short of kNever, which as a deadline means none.
  advanceTo(ns >= kNever - now ? kNever - 1 : now + ns);
}

void advanceTo(uint64_t time) {
  if (isVirtual()) VirtualTimeline::instance().advanceTo(time);
}

size_t pendingWaiters() {
  return isVirtual() ? VirtualTimeline::instance().pendingWaiters() : 0;
}

bool waitForWaiters(size_t count, std::chrono::milliseconds realTimeout) {
  return VirtualTimeline::instance().waitForWaiters(count, realTimeout);
}

void setSettleLimit(std::chrono::milliseconds limit) {
  VirtualTimeline::instance().setSettleLimit(limit);
}

bool waitForThread(std::thread::id thread, std::chrono::milliseconds realTimeout) {
  return VirtualTimeline::instance().waitForThread(thread, realTimeout);
}

}  // namespace platform::clock
