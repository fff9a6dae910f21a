#pragma once
// Holds a pthread mutex for the length of a scope.

#include <pthread.h>

class CCriticalSectionLocker {
 public:
  explicit CCriticalSectionLocker(pthread_mutex_t* mutex) : m_mutex(mutex) {
    pthread_mutex_lock(m_mutex);
  }
  ~CCriticalSectionLocker() { pthread_mutex_unlock(m_mutex); }
  CCriticalSectionLocker(const CCriticalSectionLocker&) = delete;
  CCriticalSectionLocker& operator=(const CCriticalSectionLocker&) = delete;

 private:
  pthread_mutex_t* m_mutex;
};
