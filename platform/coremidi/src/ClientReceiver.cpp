/*
 * Queues what the server delivers and hands it to read callbacks on the receiver's own thread.
 * Deliveries enter at the back of the queue; the thread takes them from the front, joins
 * neighbours within the coalescing window, shapes the result and makes the calls. One mutex guards
 * the queue and the flags, and one condition variable serves all the waits. The mutex is released
 * around callbacks, so a callback may itself drop its port or stop the receiver.
 */
#include "ClientReceiver.h"

#include <PlatformClock/PlatformClock.h>
#include <PlatformCoreMIDI/ReceiveShaping.h>

#include <algorithm>
#include <utility>

#include "PacketListBuffer.h"

namespace platform::coremidi {

namespace clk = platform::clock;

void ClientReceiver::start() {
  std::unique_lock lock(lock_);
  // A client's second input port finds the thread already running, and a stopped receiver does not
  // start again.
  if (thread_.joinable() || stopping_) return;
  // The thread holds the receiver, so a stop from inside a callback may let
  // it finish on its own.
  thread_ = clk::startThread([self = shared_from_this()] { self->run(); });
  clk::wait(lock, changed_, [&] { return started_; });
}

void ClientReceiver::enqueue(Delivery delivery) {
  std::lock_guard lock(lock_);
  if (stopping_) return;
  queue_.push_back(std::move(delivery));
  clk::notifyAll(changed_);
}

void ClientReceiver::dropPort(MIDIPortRef port) {
  std::unique_lock lock(lock_);
  std::erase_if(queue_, [port](const Delivery& d) { return d.port == port; });
  if (calling_ != port) return;
  // Makes run() skip the lists still left of the delivery in progress. The port's own callback
  // returns just below, since waiting for itself would never end.
  callingDropped_ = true;
  if (std::this_thread::get_id() == thread_.get_id()) return;
  clk::wait(lock, changed_, [&] { return calling_ != port; });
}

void ClientReceiver::stop() {
  std::unique_lock lock(lock_);
  stopping_ = true;
  queue_.clear();
  clk::notifyAll(changed_);
  if (!thread_.joinable()) return;
  if (std::this_thread::get_id() == thread_.get_id()) {
    thread_.detach();
    return;
  }
  // Waiting on the clock first lets the thread run to its end under virtual
  // time; the join then only collects it.
  clk::wait(lock, changed_, [&] { return ended_; });
  lock.unlock();
  thread_.join();
}

bool ClientReceiver::next(std::unique_lock<std::mutex>& lock, Delivery& delivery) {
  for (;;) {
    clk::wait(lock, changed_, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return false;
    const uint64_t window = receiveShaping().coalesceWindowNanos;
    if (window != 0) {
      const uint64_t queuedAt = queue_.front().queuedAt;
      const MIDIPortRef port = queue_.front().port;
      auto frontGone = [&] {
        return queue_.empty() || queue_.front().port != port || queue_.front().queuedAt != queuedAt;
      };
      // The window counts from when the front delivery was queued, not from now: queued at 100
      // with a window of 5, it is held until 105, or not at all if the thread gets here later.
      clk::waitUntil(lock, changed_, queuedAt + window, [&] { return stopping_ || frontGone(); });
      if (stopping_) return false;
      // Its port was disposed meanwhile: the next one waits its own window.
      if (frontGone()) continue;
    }
    delivery = std::move(queue_.front());
    queue_.pop_front();
    while (window != 0 && !queue_.empty()) {
      Delivery& following = queue_.front();
      // Only an unbroken run of the same connection is joined, so the order between connections
      // stays. After a delivery queued at 100 with a window of 5, one queued at 105 still joins
      // and one at 106 does not.
      if (following.port != delivery.port || following.connRefCon != delivery.connRefCon ||
          following.queuedAt > delivery.queuedAt + window) {
        break;
      }
      for (Packet& packet : following.packets) delivery.packets.push_back(std::move(packet));
      queue_.pop_front();
    }
    return true;
  }
}

void ClientReceiver::run() {
  std::unique_lock lock(lock_);
  started_ = true;
  clk::notifyAll(changed_);
  Delivery delivery;
  while (next(lock, delivery)) {
    calling_ = delivery.port;
    callingDropped_ = false;
    lock.unlock();
    const std::vector<PacketListBuffer> lists =
        PacketListBuffer::shape(delivery.packets, receiveShaping());
    for (const PacketListBuffer& list : lists) {
      delivery.readProc(list.list(), delivery.readProcRefCon, delivery.connRefCon);
      // One delivery may be shaped into several lists, so a drop or stop during a callback must be
      // noticed before the next list.
      std::lock_guard check(lock_);
      if (callingDropped_ || stopping_) break;
    }
    lock.lock();
    calling_ = 0;
    clk::notifyAll(changed_);
  }
  ended_ = true;
  clk::notifyAll(changed_);
}

}  // namespace platform::coremidi
