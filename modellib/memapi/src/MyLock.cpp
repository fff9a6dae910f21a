/*
 * Sets up a recursive pthread mutex; the attributes matter only during initialisation and are
 * destroyed once the mutex exists.
 */
#include "MyLock.h"

MyLock::MyLock() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
}

MyLock::~MyLock() {
  pthread_mutex_destroy(&mutex_);
}

void MyLock::lock() {
  pthread_mutex_lock(&mutex_);
}

void MyLock::unlock() {
  pthread_mutex_unlock(&mutex_);
}
