#pragma once
#include <pthread.h>

// A recursive mutex: the thread that holds it may lock it again. It has the
// lock/unlock pair, so std::lock_guard<MyLock> works with it.
class MyLock {
 public:
  MyLock();
  ~MyLock();
  MyLock(const MyLock&) = delete;
  MyLock& operator=(const MyLock&) = delete;

  void lock();
  void unlock();

 private:
  pthread_mutexattr_t attr_;
  pthread_mutex_t mutex_;
};
