#include "VirtualTimeline.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace platform::clock {

constinit std::atomic<bool> gVirtual{false};
constinit std::atomic<uint64_t> gVirtualNow{0};

static_assert(std::atomic<uint64_t>::is_always_lock_free);

namespace detail {

ThreadState::~ThreadState() {
  VirtualTimeline::instance().threadEnded(*this);
}

ThreadState& currentThread() {
  thread_local ThreadState state;
  return state;
}

}  // namespace detail

VirtualTimeline& VirtualTimeline::instance() {
  static VirtualTimeline* const timeline = new VirtualTimeline;
  return *timeline;
}

void VirtualTimeline::start(uint64_t time) {
  std::lock_guard lock(mutex_);
  gVirtualNow.store(time, std::memory_order_release);
  gVirtual.store(true, std::memory_order_release);
}

bool VirtualTimeline::block(TimedWait& wait) {
  {
    std::lock_guard lock(mutex_);
    if (wait.state_ == State::Idle) {
      if (wait.deadline_ != kNever && wait.deadline_ <= gVirtualNow.load(std::memory_order_relaxed))
        return false;
      append(wait);
    } else if (wait.state_ != State::Waiting) {
      return false;
    }
    clearInFlight(*wait.thread_);
    changed_.notify_all();
  }
  // An advance that picks this wait takes the caller's mutex before it
  // notifies, and can get it only once this thread is blocked in the wait.
  wait.cv_.wait(wait.lock_);
  return true;
}

void VirtualTimeline::finish(TimedWait& wait) {
  std::unique_lock lock(mutex_);
  if (wait.state_ == State::Waiting) {
    remove(wait);
  } else if (wait.state_ == State::Firing) {
    // The advance still needs the caller's mutex and condition variable.
    wait.lock_.unlock();
    changed_.wait(lock, [&] { return wait.state_ != State::Firing; });
    lock.unlock();
    wait.lock_.lock();
  }
}

void VirtualTimeline::propagate(const std::condition_variable& cv) {
  std::lock_guard lock(mutex_);
  if (!detail::currentThread().inFlight) return;
  for (TimedWait* wait = head_; wait != nullptr; wait = wait->next_)
    if (&wait->cv_ == &cv) markInFlight(*wait->thread_);
}

void VirtualTimeline::advanceTo(uint64_t time) {
  std::lock_guard serial(advancing_);
  std::unique_lock lock(mutex_);
  clearInFlight(detail::currentThread());
  std::vector<TimedWait*> due;
  for (;;) {
    settle(lock);
    TimedWait* first = earliest();
    if (first == nullptr || first->deadline_ > time) break;
    const uint64_t deadline = first->deadline_;
    if (deadline > gVirtualNow.load(std::memory_order_relaxed))
      gVirtualNow.store(deadline, std::memory_order_release);
    due.clear();
    for (TimedWait* wait = head_; wait != nullptr;) {
      TimedWait* next = wait->next_;
      if (wait->deadline_ <= deadline) {
        remove(*wait);
        wait->state_ = State::Firing;
        markInFlight(*wait->thread_);
        due.push_back(wait);
      }
      wait = next;
    }
    lock.unlock();
    for (TimedWait* wait : due) {
      // Taking the waiter's mutex orders this wake-up after its last check.
      { std::lock_guard waiter(*wait->mutex_); }
      wait->cv_.notify_all();
    }
    lock.lock();
    for (TimedWait* wait : due) wait->state_ = State::Fired;
    changed_.notify_all();
  }
  if (time > gVirtualNow.load(std::memory_order_relaxed))
    gVirtualNow.store(time, std::memory_order_release);
}

size_t VirtualTimeline::pendingWaiters() {
  std::lock_guard lock(mutex_);
  return count_;
}

bool VirtualTimeline::waitForWaiters(size_t count, std::chrono::milliseconds realTimeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, realTimeout, [&] { return count_ >= count; });
}

void VirtualTimeline::threadEnded(detail::ThreadState& thread) {
  std::lock_guard lock(mutex_);
  clearInFlight(thread);
  changed_.notify_all();
}

void VirtualTimeline::append(TimedWait& wait) {
  wait.prev_ = tail_;
  wait.next_ = nullptr;
  (tail_ ? tail_->next_ : head_) = &wait;
  tail_ = &wait;
  wait.state_ = State::Waiting;
  ++count_;
}

void VirtualTimeline::remove(TimedWait& wait) {
  (wait.prev_ ? wait.prev_->next_ : head_) = wait.next_;
  (wait.next_ ? wait.next_->prev_ : tail_) = wait.prev_;
  wait.prev_ = wait.next_ = nullptr;
  --count_;
}

VirtualTimeline::TimedWait* VirtualTimeline::earliest() const {
  TimedWait* first = nullptr;
  for (TimedWait* wait = head_; wait != nullptr; wait = wait->next_)
    if (wait->deadline_ != kNever && (first == nullptr || wait->deadline_ < first->deadline_))
      first = wait;
  return first;
}

void VirtualTimeline::markInFlight(detail::ThreadState& thread) {
  if (thread.inFlight) return;
  thread.inFlight = true;
  inFlight_.push_back(&thread);
}

void VirtualTimeline::clearInFlight(detail::ThreadState& thread) {
  if (!thread.inFlight) return;
  thread.inFlight = false;
  inFlight_.erase(std::find(inFlight_.begin(), inFlight_.end(), &thread));
}

void VirtualTimeline::settle(std::unique_lock<std::mutex>& lock) {
  const auto limit = std::chrono::steady_clock::now() + kSettleLimit;
  while (!inFlight_.empty()) {
    if (changed_.wait_until(lock, limit) == std::cv_status::timeout && !inFlight_.empty()) {
      std::fprintf(stderr,
                   "platform clock: %zu thread(s) woken at virtual time %" PRIu64
                   " ns did not wait on the clock again; advancing without them\n",
                   inFlight_.size(), gVirtualNow.load(std::memory_order_relaxed));
      for (detail::ThreadState* thread : inFlight_) thread->inFlight = false;
      inFlight_.clear();
    }
  }
}

}  // namespace platform::clock
