#pragma once
// A point where a listener or IO proc stops until the test lets it go; the
// test can wait for it to arrive. Waits through the platform clock.

#include <PlatformClock/PlatformClock.h>

#include <condition_variable>
#include <mutex>

class Gate {
 public:
  // Called by the thread that stops here.
  void arriveAndWait() {
    std::unique_lock lock(m_lock);
    ++m_arrived;
    platform::clock::notifyAll(m_changed);
    platform::clock::wait(lock, m_changed, [&] { return m_open; });
  }
  // Called by the thread that passes without stopping.
  void arrive() {
    std::lock_guard lock(m_lock);
    ++m_arrived;
    platform::clock::notifyAll(m_changed);
  }
  void awaitArrivals(int count) {
    std::unique_lock lock(m_lock);
    platform::clock::wait(lock, m_changed, [&] { return m_arrived >= count; });
  }
  void open() {
    std::lock_guard lock(m_lock);
    m_open = true;
    platform::clock::notifyAll(m_changed);
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_arrived = 0;
  bool m_open = false;
};
