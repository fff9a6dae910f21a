#pragma once
// A recursive mutex: the thread that holds it may take it again, so an
// operation may call other operations of the same object and an observer may
// call back from its notification.

#include <pthread.h>

class MyLock {
 public:
  MyLock();
  ~MyLock();
  MyLock(const MyLock&) = delete;
  MyLock& operator=(const MyLock&) = delete;

  void lock();
  void unlock();

 private:
  pthread_mutex_t mutex_;
};
