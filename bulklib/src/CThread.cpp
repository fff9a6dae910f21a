/*
 * Wraps one pthread in a start and an end event that wait on the platform clock. StartThread
 * creates the thread and blocks until the thread function signals that it is up; stopping sets a
 * flag that the function has to poll through IsRelease, then waits for the end event and joins.
 * After a successful join the object can be started again.
 */
#include "CThread.h"

#include <PlatformClock/PlatformClock.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>

namespace {

// The explicit scheduling for a level; false when the policy's range is not known.
bool schedulingFor(int level, sched_param& param) {
  const int lowest = sched_get_priority_min(SCHED_OTHER);
  const int highest = sched_get_priority_max(SCHED_OTHER);
  if (lowest == -1 || highest == -1) return false;
  int priority;
  switch (level) {
    case CThread::kLowest:
      priority = lowest;
      break;
    case CThread::kMiddle:
      priority = (lowest + highest) / 2;
      break;
    case CThread::kHighest:
      priority = highest;
      break;
    default:
      // Spreads the levels in six equal whole steps. With a range of 15 to 47 a step is 5, so
      // level 2 gives 25; level 6 would reach only 45, which is why kHighest has its own case.
      priority = std::clamp(lowest + level * ((highest - lowest) / 6), lowest, highest);
      break;
  }
  param.sched_priority = priority;
  return true;
}

}  // namespace

CThread::CThread(ThreadFunction function, Priority priority)
    : priority_(priority), function_(function) {}

CThread::~CThread() {
  if (running_) {
    stopRequested_ = true;
    Join();
  }
}

HRESULT CThread::StartThread(void* parameter) {
  if (running_) return S_OK;
  argument_ = parameter != nullptr ? parameter : this;
  startEvent_.ResetEvent();
  endEvent_.ResetEvent();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  sched_param param{};
  if (priority_ != kInherit && schedulingFor(priority_, param)) {
    pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
    pthread_attr_setschedparam(&attributes, &param);
  }
  clockStart_ = platform::clock::threadStarting();
  int result = pthread_create(&thread_, &attributes, &ThreadMain, this);
  // EPERM means the explicit scheduling was refused, so the thread is tried once more with its
  // creator's.
  if (result == EPERM) {
    pthread_attr_setinheritsched(&attributes, PTHREAD_INHERIT_SCHED);
    result = pthread_create(&thread_, &attributes, &ThreadMain, this);
  }
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    // The clock was told of the thread before its creation, and ThreadMain will not run to report
    // it started.
    platform::clock::threadNotStarted(clockStart_);
    return E_FAIL;
  }
  running_ = true;
  startEvent_.Wait(CComSingleEvent::kInfinite);
  return S_OK;
}

HRESULT CThread::StopThread() {
  if (!running_) return S_OK;
  stopRequested_ = true;
  return Join() ? S_OK : E_FAIL;
}

bool CThread::IsRelease() {
  return stopRequested_;
}

void* CThread::ThreadMain(void* self) {
  auto* thread = static_cast<CThread*>(self);
  platform::clock::threadStarted(thread->clockStart_);
  void* result = thread->function_(thread->argument_);
  thread->endEvent_.SetEvent();
  return result;
}

bool CThread::Join() {
  // A thread waiting here for itself would never return, as endEvent_ is set only after its
  // function ends.
  if (IsCurrentThread()) return false;
  endEvent_.Wait(CComSingleEvent::kInfinite);
  if (pthread_join(thread_, nullptr) != 0) return false;
  running_ = false;
  stopRequested_ = false;
  return true;
}
