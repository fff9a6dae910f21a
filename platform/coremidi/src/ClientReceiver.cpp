#include "ClientReceiver.h"

#include <PlatformClock/PlatformClock.h>
#include <PlatformCoreMIDI/ReceiveShaping.h>

#include <algorithm>
#include <utility>

#include "PacketListBuffer.h"

namespace platform::coremidi {

namespace clk = platform::clock;

void ClientReceiver::start() {
  std::unique_lock lock(m_lock);
  if (m_thread.joinable() || m_stopping) return;
  // The thread holds the receiver, so a stop from inside a callback may let
  // it finish on its own.
  m_thread = clk::startThread([self = shared_from_this()] { self->run(); });
  clk::wait(lock, m_changed, [&] { return m_started; });
}

void ClientReceiver::enqueue(Delivery delivery) {
  std::lock_guard lock(m_lock);
  if (m_stopping) return;
  m_queue.push_back(std::move(delivery));
  clk::notifyAll(m_changed);
}

void ClientReceiver::dropPort(MIDIPortRef port) {
  std::unique_lock lock(m_lock);
  std::erase_if(m_queue, [port](const Delivery& d) { return d.port == port; });
  if (m_calling != port) return;
  m_callingDropped = true;
  if (std::this_thread::get_id() == m_thread.get_id()) return;
  clk::wait(lock, m_changed, [&] { return m_calling != port; });
}

void ClientReceiver::stop() {
  std::unique_lock lock(m_lock);
  m_stopping = true;
  m_queue.clear();
  clk::notifyAll(m_changed);
  if (!m_thread.joinable()) return;
  if (std::this_thread::get_id() == m_thread.get_id()) {
    m_thread.detach();
    return;
  }
  // Waiting on the clock first lets the thread run to its end under virtual
  // time; the join then only collects it.
  clk::wait(lock, m_changed, [&] { return m_ended; });
  lock.unlock();
  m_thread.join();
}

bool ClientReceiver::next(std::unique_lock<std::mutex>& lock, Delivery& delivery) {
  for (;;) {
    clk::wait(lock, m_changed, [&] { return m_stopping || !m_queue.empty(); });
    if (m_stopping) return false;
    const uint64_t window = receiveShaping().coalesceWindowNanos;
    if (window != 0) {
      const uint64_t queuedAt = m_queue.front().queuedAt;
      const MIDIPortRef port = m_queue.front().port;
      auto frontGone = [&] {
        return m_queue.empty() || m_queue.front().port != port ||
               m_queue.front().queuedAt != queuedAt;
      };
      clk::waitUntil(lock, m_changed, queuedAt + window, [&] { return m_stopping || frontGone(); });
      if (m_stopping) return false;
      // Its port was disposed meanwhile: the next one waits its own window.
      if (frontGone()) continue;
    }
    delivery = std::move(m_queue.front());
    m_queue.pop_front();
    while (window != 0 && !m_queue.empty()) {
      Delivery& following = m_queue.front();
      if (following.port != delivery.port || following.connRefCon != delivery.connRefCon ||
          following.queuedAt > delivery.queuedAt + window) {
        break;
      }
      for (Packet& packet : following.packets) delivery.packets.push_back(std::move(packet));
      m_queue.pop_front();
    }
    return true;
  }
}

void ClientReceiver::run() {
  std::unique_lock lock(m_lock);
  m_started = true;
  clk::notifyAll(m_changed);
  Delivery delivery;
  while (next(lock, delivery)) {
    m_calling = delivery.port;
    m_callingDropped = false;
    lock.unlock();
    const std::vector<PacketListBuffer> lists =
        PacketListBuffer::shape(delivery.packets, receiveShaping());
    for (const PacketListBuffer& list : lists) {
      delivery.readProc(list.list(), delivery.readProcRefCon, delivery.connRefCon);
      std::lock_guard check(m_lock);
      if (m_callingDropped || m_stopping) break;
    }
    lock.lock();
    m_calling = 0;
    clk::notifyAll(m_changed);
  }
  m_ended = true;
  clk::notifyAll(m_changed);
}

}  // namespace platform::coremidi
