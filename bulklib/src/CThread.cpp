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
      priority = std::clamp(lowest + level * ((highest - lowest) / 6), lowest, highest);
      break;
  }
  param.sched_priority = priority;
  return true;
}

}  // namespace

CThread::CThread(ThreadFunction function, Priority priority)
    : m_priority(priority), m_function(function) {}

CThread::~CThread() {
  if (m_running) {
    m_stopRequested = true;
    Join();
  }
}

HRESULT CThread::StartThread(void* parameter) {
  if (m_running) return S_OK;
  m_argument = parameter != nullptr ? parameter : this;
  m_startEvent.ResetEvent();
  m_endEvent.ResetEvent();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  sched_param param{};
  if (m_priority != kInherit && schedulingFor(m_priority, param)) {
    pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
    pthread_attr_setschedparam(&attributes, &param);
  }
  m_clockStart = platform::clock::threadStarting();
  int result = pthread_create(&m_thread, &attributes, &ThreadMain, this);
  if (result == EPERM) {
    pthread_attr_setinheritsched(&attributes, PTHREAD_INHERIT_SCHED);
    result = pthread_create(&m_thread, &attributes, &ThreadMain, this);
  }
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    platform::clock::threadNotStarted(m_clockStart);
    return E_FAIL;
  }
  m_running = true;
  m_startEvent.Wait(CComSingleEvent::kInfinite);
  return S_OK;
}

HRESULT CThread::StopThread() {
  if (!m_running) return S_OK;
  m_stopRequested = true;
  return Join() ? S_OK : E_FAIL;
}

bool CThread::IsRelease() {
  return m_stopRequested;
}

void* CThread::ThreadMain(void* self) {
  auto* thread = static_cast<CThread*>(self);
  platform::clock::threadStarted(thread->m_clockStart);
  void* result = thread->m_function(thread->m_argument);
  thread->m_endEvent.SetEvent();
  return result;
}

bool CThread::Join() {
  if (IsCurrentThread()) return false;
  m_endEvent.Wait(CComSingleEvent::kInfinite);
  if (pthread_join(m_thread, nullptr) != 0) return false;
  m_running = false;
  m_stopRequested = false;
  return true;
}
