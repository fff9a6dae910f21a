#pragma once
// Holds a MyLock for one scope.

#include "MyLock.h"

class MyLocker {
 public:
  explicit MyLocker(MyLock& lock) : lock_(lock) { lock_.lock(); }
  ~MyLocker() { lock_.unlock(); }
  MyLocker(const MyLocker&) = delete;
  MyLocker& operator=(const MyLocker&) = delete;

 private:
  MyLock& lock_;
};
