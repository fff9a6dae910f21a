/*
 * Queues outgoing messages as timed segments and hands them to the computer from a thread of its
 * own, which also fires the meter tick. Callers change the queue, the holds or the tick deadline
 * under mutex_ and wake the thread, which then works out afresh what is due. Both callbacks run
 * with mutex_ released, so they may post or schedule. A second mutex guards the computer's
 * function while it runs.
 */
#include "ReplyOutbox.h"

#include <PlatformClock/PlatformClock.h>

#include <algorithm>

namespace clk = platform::clock;

namespace sim::mixer {

namespace {

constexpr size_t kMaxDelivery = 2048;

}  // namespace

ReplyOutbox::ReplyOutbox(std::function<void()> onTick)
    : onTick_(std::move(onTick)), tickAt_(clk::kNever) {
  // Started in the body, when all members the thread uses are initialised.
  thread_ = std::thread([this] { run(); });
  // Parked before anyone can post, so the first advance after a post waits
  // for this thread to deliver.
  if (clk::isVirtual()) clk::waitForThread(thread_.get_id());
}

ReplyOutbox::~ReplyOutbox() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    clk::notifyAll(wake_);
  }
  thread_.join();
}

void ReplyOutbox::connect(MidiDeviceSide::ToHost toHost) {
  // hostMutex_ is taken first and waits out a running delivery, so the computer's function must
  // not call connect itself.
  std::lock_guard host(hostMutex_);
  std::lock_guard lock(mutex_);
  connected_ = static_cast<bool>(toHost);
  if (!connected_) queue_.clear();
  toHost_ = std::move(toHost);
}

void ReplyOutbox::setFaults(const MixerFaults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // A limit of 0 would keep takeDue looping without taking a byte.
  faults_.deliveryLimit = std::clamp<size_t>(faults_.deliveryLimit, 1, kMaxDelivery);
}

void ReplyOutbox::post(std::vector<uint8_t> message, bool answer) {
  std::lock_guard lock(mutex_);
  if (!connected_ || message.empty()) return;
  const uint64_t now = clk::nowNanos();
  uint64_t due = answer ? clk::deadlineAfter(faults_.replyDelayNanos) : now;
  // The mixer sends in order: nothing overtakes a delayed answer.
  if (!queue_.empty()) due = std::max(due, queue_.back().due);

  if (!faults_.garbage.empty()) queue_.push_back({faults_.garbage, due, false});
  // At least one byte survives, however large the cut; empty messages were turned away above.
  message.resize(message.size() - std::min(faults_.truncateBy, message.size() - 1));
  std::vector<size_t> cuts = faults_.splitAt;
  std::sort(cuts.begin(), cuts.end());
  size_t start = 0;
  for (size_t cut : cuts) {
    // For 10 bytes and cuts 4, 4 and 12, the pieces are 0 to 4 and 4 to 10; the repeated cut and
    // the one past the end are skipped.
    if (cut <= start || cut >= message.size()) continue;
    queue_.push_back({{message.begin() + start, message.begin() + cut}, due, start != 0});
    start = cut;
  }
  queue_.push_back({{message.begin() + start, message.end()}, due, start != 0});
  woken_ = true;
  clk::notifyAll(wake_);
}

void ReplyOutbox::hold() {
  std::lock_guard lock(mutex_);
  // Holds nest: delivery resumes when the last one is released.
  ++holds_;
}

void ReplyOutbox::release() {
  std::lock_guard lock(mutex_);
  if (--holds_ > 0) return;
  woken_ = true;
  clk::notifyAll(wake_);
}

void ReplyOutbox::scheduleTick(uint64_t deadline) {
  std::lock_guard lock(mutex_);
  tickAt_ = deadline;
  woken_ = true;
  clk::notifyAll(wake_);
}

void ReplyOutbox::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (holds_ > 0) {
      clk::wait(lock, wake_, [this] { return stopping_ || holds_ == 0; });
      continue;
    }
    const uint64_t now = clk::nowNanos();
    if (tickAt_ <= now) {
      // Cleared before the callback, so a deadline the callback sets is not overwritten.
      tickAt_ = clk::kNever;
      lock.unlock();
      onTick_();
      lock.lock();
      continue;
    }
    std::vector<std::vector<uint8_t>> deliveries = takeDue(now);
    if (!deliveries.empty()) {
      lock.unlock();
      deliver(deliveries);
      lock.lock();
      continue;
    }
    const uint64_t deadline = std::min(tickAt_, queue_.empty() ? clk::kNever : queue_.front().due);
    // Reset under the same lock that the deadline was computed under, so a later post or schedule
    // cannot go unnoticed.
    woken_ = false;
    clk::waitUntil(lock, wake_, deadline, [this] { return stopping_ || woken_; });
  }
}

std::vector<std::vector<uint8_t>> ReplyOutbox::takeDue(uint64_t now) {
  std::vector<std::vector<uint8_t>> deliveries;
  std::vector<uint8_t> current;
  while (!queue_.empty() && queue_.front().due <= now) {
    const Segment& segment = queue_.front();
    // A cut forces a new delivery; other due segments join up to the limit. With a limit of 4, two
    // uncut 3-byte messages go out as 4 and 2 bytes.
    if (segment.startsDelivery && !current.empty()) {
      deliveries.push_back(std::move(current));
      current.clear();
    }
    size_t taken = 0;
    while (taken < segment.bytes.size()) {
      if (current.size() == faults_.deliveryLimit) {
        deliveries.push_back(std::move(current));
        current.clear();
      }
      const size_t piece =
          std::min(faults_.deliveryLimit - current.size(), segment.bytes.size() - taken);
      current.insert(current.end(), segment.bytes.begin() + taken,
                     segment.bytes.begin() + taken + piece);
      taken += piece;
    }
    queue_.pop_front();
  }
  if (!current.empty()) deliveries.push_back(std::move(current));
  return deliveries;
}

void ReplyOutbox::deliver(const std::vector<std::vector<uint8_t>>& deliveries) {
  std::lock_guard host(hostMutex_);
  // The computer may have disconnected after the segments left the queue; they are then dropped.
  if (!toHost_) return;
  for (const std::vector<uint8_t>& delivery : deliveries) toHost_(delivery);
}

}  // namespace sim::mixer
