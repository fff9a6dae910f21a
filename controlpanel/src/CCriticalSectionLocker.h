#pragma once
// Holds a pthread mutex for the length of a scope.

#include <pthread.h>

class CCriticalSectionLocker {
 public:
  explicit CCriticalSectionLocker(pthread_mutex_t* mutex) : mutex_(mutex) {
    pthread_mutex_lock(mutex_);
  }
  ~CCriticalSectionLocker() { pthread_mutex_unlock(mutex_); }
  CCriticalSectionLocker(const CCriticalSectionLocker&) = delete;
  CCriticalSectionLocker& operator=(const CCriticalSectionLocker&) = delete;

 private:
  pthread_mutex_t* mutex_;
};
