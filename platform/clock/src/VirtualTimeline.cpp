/*
 * Moves virtual time from one parked deadline to the next and lets woken threads run one at a
 * time. A thread parks in block(); advanceTo() sets the clock to the earliest deadline, wakes that
 * wait, puts its thread in line, and lets settle() wait for the line to empty before it picks
 * another. A thread leaves the line by blocking on the clock again or by ending. A waiter's own
 * mutex is taken before mutex_, so code here lets go of mutex_ before it locks a waiter's.
 */
#include "VirtualTimeline.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace platform::clock {

constinit std::atomic<bool> gVirtual{false};
constinit std::atomic<uint64_t> gVirtualNow{0};

static_assert(std::atomic<uint64_t>::is_always_lock_free);

namespace detail {

ThreadState::ThreadState() : id(std::this_thread::get_id()), tid(gettid()) {
  VirtualTimeline::instance().threadStarted(*this);
}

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
  // Fetched before locking: a thread's first call builds its ThreadState, whose constructor takes
  // mutex_ itself.
  detail::ThreadState& self = detail::currentThread();
  std::lock_guard lock(mutex_);
  driver_ = &self;
  // Threads still in line belong to the earlier timeline (left running when
  // a test switched clocks); the new one's advances do not wait for them.
  for (detail::ThreadState* thread : inFlight_) thread->inFlight = false;
  inFlight_.clear();
  starting_ = 0;
  ++progress_;
  // Waits of earlier epochs stay in the list, where a notify still finds them, but earliest() and
  // count_ pass them over.
  ++epoch_;
  count_ = 0;
  // Stored before gVirtual, so a reader that sees the virtual clock turned on also sees its start
  // time.
  gVirtualNow.store(time, std::memory_order_release);
  gVirtual.store(true, std::memory_order_release);
  changed_.notify_all();
}

bool VirtualTimeline::block(TimedWait& wait) {
  {
    std::lock_guard lock(mutex_);
    // Idle means the wait has not parked yet. One still Waiting was woken without its deadline
    // being reached and keeps its place in the list; in any other state an advance has released
    // it, so its deadline has come.
    if (wait.state_ == State::Idle) {
      if (wait.deadline_ != kNever && wait.deadline_ <= gVirtualNow.load(std::memory_order_relaxed))
        return false;
      append(wait);
    } else if (wait.state_ != State::Waiting) {
      return false;
    }
    // Parking and leaving the line happen under one lock, so settle() cannot find the line empty
    // while this wait is still missing from the list.
    clearInFlight(*wait.thread_);
    changed_.notify_all();
  }
  // An advance that picks this wait takes the caller's mutex before it
  // notifies, and can get it only once this thread is blocked in the wait.
  wait.cv_.wait(wait.lock_);
  awaitTurn(wait);
  return true;
}

void VirtualTimeline::awaitTurn(TimedWait& wait) {
  std::unique_lock lock(mutex_);
  detail::ThreadState& self = *wait.thread_;
  // A thread that is not in line, say after a spurious wake-up, goes straight on.
  auto myTurn = [&] { return !self.inFlight || inFlight_.front() == &self; };
  if (myTurn()) return;
  // The threads ahead may need the caller's mutex before they wait again.
  wait.lock_.unlock();
  waitForLine(lock, myTurn);
  lock.unlock();
  wait.lock_.lock();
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
  // The list is in park order, so the threads join the line in that order, whatever epoch they
  // parked in.
  for (TimedWait* wait = head_; wait != nullptr; wait = wait->next_)
    if (&wait->cv_ == &cv && wait->thread_ != driver_) markInFlight(*wait->thread_);
}

void VirtualTimeline::advanceTo(uint64_t time) {
  detail::ThreadState& self = detail::currentThread();
  std::lock_guard serial(advancing_);
  std::unique_lock lock(mutex_);
  driver_ = &self;
  clearInFlight(self);
  for (;;) {
    // With sleeps due at 1 s and 2 s and an advance to 3 s, the clock stands at 1, 2 and then 3 s.
    // Settling before each pick lets a thread woken at 1 s park again for 2 s and still be served.
    settle(lock);
    TimedWait* first = earliest();
    if (first == nullptr || first->deadline_ > time) break;
    if (first->deadline_ > gVirtualNow.load(std::memory_order_relaxed))
      gVirtualNow.store(first->deadline_, std::memory_order_release);
    remove(*first);
    // While the state is Firing, finish() holds the waiter back; its mutex and condition variable
    // are used below without mutex_ and could otherwise be gone.
    first->state_ = State::Firing;
    markInFlight(*first->thread_);
    lock.unlock();
    // Taking the waiter's mutex orders this wake-up after its last check.
    { std::lock_guard waiter(*first->mutex_); }
    // Others may wait on the same condition variable, and notify_one could wake one of them
    // instead.
    first->cv_.notify_all();
    lock.lock();
    first->state_ = State::Fired;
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

bool VirtualTimeline::waitForThread(std::thread::id thread, std::chrono::milliseconds realTimeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, realTimeout, [&] {
    for (const detail::ThreadState* state : threads_)
      if (state->id == thread)
        return state->parked != nullptr && state->parked->epoch_ == epoch_ && !state->inFlight;
    return false;
  });
}

ThreadStart VirtualTimeline::startingThread() {
  std::lock_guard lock(mutex_);
  ++starting_;
  return {epoch_};
}

void VirtualTimeline::startedThread(ThreadStart start, bool began) {
  detail::ThreadState* self = began ? &detail::currentThread() : nullptr;
  std::lock_guard lock(mutex_);
  // start() has set starting_ to zero since then, so counting down here would wrap it round.
  if (start.epoch != epoch_) return;
  --starting_;
  // Joining the line under the same lock as the countdown leaves settle() no gap in which the
  // thread is counted nowhere.
  if (self != nullptr) markInFlight(*self);
  ++progress_;
  changed_.notify_all();
}

void VirtualTimeline::setSettleLimit(std::chrono::milliseconds limit) {
  std::lock_guard lock(mutex_);
  settleLimit_ = limit;
}

void VirtualTimeline::threadStarted(detail::ThreadState& thread) {
  std::lock_guard lock(mutex_);
  threads_.push_back(&thread);
}

void VirtualTimeline::threadEnded(detail::ThreadState& thread) {
  std::lock_guard lock(mutex_);
  // A thread that ends gives up its place, or those behind it would never get their turn.
  clearInFlight(thread);
  if (driver_ == &thread) driver_ = nullptr;
  threads_.erase(std::find(threads_.begin(), threads_.end(), &thread));
  changed_.notify_all();
}

void VirtualTimeline::append(TimedWait& wait) {
  wait.prev_ = tail_;
  wait.next_ = nullptr;
  (tail_ ? tail_->next_ : head_) = &wait;
  tail_ = &wait;
  wait.state_ = State::Waiting;
  wait.seq_ = nextSeq_++;
  wait.epoch_ = epoch_;
  wait.thread_->parked = &wait;
  ++count_;
}

void VirtualTimeline::remove(TimedWait& wait) {
  (wait.prev_ ? wait.prev_->next_ : head_) = wait.next_;
  (wait.next_ ? wait.next_->prev_ : tail_) = wait.prev_;
  wait.prev_ = wait.next_ = nullptr;
  wait.thread_->parked = nullptr;
  // start() has already dropped waits of earlier epochs from the count.
  if (wait.epoch_ == epoch_) --count_;
}

VirtualTimeline::TimedWait* VirtualTimeline::earliest() const {
  // The list is in park order, so the first of equal deadlines wins.
  TimedWait* first = nullptr;
  for (TimedWait* wait = head_; wait != nullptr; wait = wait->next_)
    if (wait->epoch_ == epoch_ && wait->deadline_ != kNever &&
        (first == nullptr || wait->deadline_ < first->deadline_))
      first = wait;
  return first;
}

void VirtualTimeline::markInFlight(detail::ThreadState& thread) {
  // A thread notified twice keeps its first place.
  if (thread.inFlight) return;
  thread.inFlight = true;
  inFlight_.push_back(&thread);
}

void VirtualTimeline::clearInFlight(detail::ThreadState& thread) {
  if (!thread.inFlight) return;
  thread.inFlight = false;
  inFlight_.erase(std::find(inFlight_.begin(), inFlight_.end(), &thread));
  ++progress_;
  changed_.notify_all();  // the next in line may go on
}

void VirtualTimeline::settle(std::unique_lock<std::mutex>& lock) {
  waitForLine(lock, [&] { return inFlight_.empty() && starting_ == 0; });
}

template <class Done>
void VirtualTimeline::waitForLine(std::unique_lock<std::mutex>& lock, Done done) {
  uint64_t seen = progress_;
  auto limit = std::chrono::steady_clock::now() + settleLimit_;
  while (!done()) {
    if (changed_.wait_until(lock, limit) != std::cv_status::timeout) continue;
    if (done()) return;
    // The limit is on standing still, not on the total time. With a limit of 200 ms, eight threads
    // that take 150 ms each get through, because some thread leaves the line in every window.
    if (progress_ == seen) reportStuck();
    seen = progress_;
    limit = std::chrono::steady_clock::now() + settleLimit_;
  }
}

void VirtualTimeline::reportStuck() {
  std::fprintf(stderr,
               "platform clock: at virtual time %" PRIu64
               " ns, woken threads did not wait on the clock again within %lld ms; in line:",
               gVirtualNow.load(std::memory_order_relaxed),
               static_cast<long long>(settleLimit_.count()));
  for (const detail::ThreadState* thread : inFlight_) std::fprintf(stderr, " %d", thread->tid);
  std::fprintf(stderr, "; starting and not begun: %zu\n", starting_);
  std::abort();
}

}  // namespace platform::clock
