/*
 * Wraps a pthread mutex of the recursive type; each lock() needs its own unlock() before another
 * thread can enter.
 */
#include "MyLock.h"

MyLock::MyLock() {
  pthread_mutexattr_init(&attr_);
  pthread_mutexattr_settype(&attr_, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex_, &attr_);
}

MyLock::~MyLock() {
  pthread_mutex_destroy(&mutex_);
  pthread_mutexattr_destroy(&attr_);
}

void MyLock::lock() {
  pthread_mutex_lock(&mutex_);
}

void MyLock::unlock() {
  pthread_mutex_unlock(&mutex_);
}
