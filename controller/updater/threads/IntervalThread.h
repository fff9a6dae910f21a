#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>

#include "MyLock.h"
#include "Thread.h"

// A worker loop that calls run() every period and whenever woken, until
// stopped. Stopping is cooperative: stop() sets the stop flag, wakes the loop
// and joins the thread, so run() always finishes and releases its locks.
// Waits go through the platform clock. A derived class calls stop() in its own
// destructor, before its part of the object is gone.
//
// stop() from inside run() only sets the flag: the thread cannot wait for
// itself, so it ends once run() returns and the next stop(), start() or the
// destructor joins it. start() after a stop() begins a fresh loop.
class IntervalThread {
 public:
  static constexpr int kNoPeriod = -1;

  // periodMs < 0: run only when woken. The label only names the thread's role.
  IntervalThread(int periodMs, const char* label);
  virtual ~IntervalThread();
  IntervalThread(const IntervalThread&) = delete;
  IntervalThread& operator=(const IntervalThread&) = delete;

  // Joins a thread that a stop() from inside run() has left ending.
  void start();
  // From any thread. A wake that arrives while run() is busy is kept and
  // makes the loop run again at once.
  void wake();
  void stop();
  bool isRunning() const { return thread_ != nullptr; }
  bool isStop();

 protected:
  virtual void run() = 0;

  // Guards the stop flag; derived classes guard their own data with it too.
  MyLock lock_;

 private:
  static void* entry(void* self);
  void join();
  void loop();
  void waitForWake();

  std::unique_ptr<Thread> thread_;
  const int periodMs_;
  bool stop_ = false;
  std::mutex waitMutex_;
  std::condition_variable waitCondition_;
  bool woken_ = false;  // under waitMutex_
  bool ended_ = false;  // under waitMutex_: the loop has returned
};
