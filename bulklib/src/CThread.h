#pragma once
// A thread with a start handshake: StartThread returns once the thread
// function has set the start event.

#include <CrossPlatformCOM.h>
#include <PlatformClock/PlatformClock.h>
#include <pthread.h>

#include <atomic>

#include "CComSingleEvent.h"

class CThread {
 public:
  // 0 lowest of the default policy, 3 middle, 6 highest; 7 inherits the
  // creator's scheduling.
  enum Priority : int { kLowest = 0, kMiddle = 3, kHighest = 6, kInherit = 7 };
  using ThreadFunction = void* (*)(void* parameter);

  CThread(ThreadFunction function, Priority priority);
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // The parameter goes to the thread function; null passes this object.
  // Nothing happens while the thread runs.
  virtual HRESULT StartThread(void* parameter);
  virtual HRESULT StopThread();
  // Whether a stop was requested.
  virtual bool IsRelease();
  // Whether the caller runs on this object's thread.
  bool IsCurrentThread() const { return running_ && pthread_equal(thread_, pthread_self()); }

 protected:
  // For the thread function: releases StartThread.
  void SignalStarted() { startEvent_.SetEvent(); }
  void RequestStop(bool requested) { stopRequested_ = requested; }
  bool IsRunning() const { return running_; }
  // Joins the thread; false when that fails.
  bool Join();

 private:
  // Runs the thread function, then tells the joiner through the platform
  // clock, so a joiner woken by the clock never blocks on a thread that
  // waits for its turn behind it.
  static void* ThreadMain(void* self);

  pthread_t thread_{};
  void* argument_ = nullptr;
  CComSingleEvent endEvent_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopRequested_{false};
  CComSingleEvent startEvent_;
  // The virtual clock counts the thread as running until its first wait.
  platform::clock::ThreadStart clockStart_;
  Priority priority_;
  ThreadFunction function_;
};
