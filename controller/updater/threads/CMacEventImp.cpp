/*
 * Builds an event out of a counting semaphore by draining the posts already stored when Reset or a
 * wait takes the event. Create and Open first close what was held, so one object has at most one
 * semaphore, and SEM_FAILED marks the closed state that the other methods test for.
 */
#include "CMacEventImp.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

CMacEventImp::~CMacEventImp() {
  Close();
}

bool CMacEventImp::Create(const char* name, int) {
  Close();
  semaphore_ = sem_open(name, O_CREAT | O_EXCL, 0666, 0);
  if (semaphore_ != SEM_FAILED) {
    name_ = name;
    mode_ = kCreated;
    return true;
  }
  if (errno == EEXIST) {
    // The false result does not say whether this open succeeded; mode() does, being kOpened or
    // kClosed.
    Open(name);
    return false;
  }
  std::fprintf(stderr, "sem_open() was failed. (err=%d)\n", errno);
  return false;
}

bool CMacEventImp::Open(const char* name) {
  Close();
  semaphore_ = sem_open(name, 0);
  if (semaphore_ == SEM_FAILED) return false;
  name_ = name;
  mode_ = kOpened;
  return true;
}

void CMacEventImp::Close() {
  if (semaphore_ != SEM_FAILED) sem_close(semaphore_);
  semaphore_ = SEM_FAILED;
  name_.clear();
  mode_ = kClosed;
}

bool CMacEventImp::Set() {
  if (semaphore_ != SEM_FAILED) sem_post(semaphore_);
  return true;
}

void CMacEventImp::Send() {
  Set();
}

bool CMacEventImp::Reset() {
  if (semaphore_ == SEM_FAILED || sem_trywait(semaphore_) != 0) return false;
  // Three Set calls before one wait count as one event: the other two posts are drained here.
  while (sem_trywait(semaphore_) == 0) {
  }
  return true;
}

int CMacEventImp::WaitForSingleObject(uint32_t ms) {
  if (semaphore_ == SEM_FAILED || Reset()) return 0;
  if (ms == kInfinite) {
    // Untimed, so not a wait of the platform clock.
    int result;
    do {
      // A signal handler can interrupt the wait with EINTR, which is no post.
      result = sem_wait(semaphore_);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : -1;
  }
  if (sem_trywait(semaphore_) == 0) return 0;
  // Nothing posted is the timeout of a single try.
  return errno == EAGAIN || errno == ETIMEDOUT ? kTimeout : -1;
}

bool CMacEventImp::Receive(uint32_t ms) {
  return WaitForSingleObject(ms) == 0;
}
