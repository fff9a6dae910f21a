/*
 * Starts or adopts a POSIX thread and translates between the class's policy and priority class and
 * the system's own numbers. The getThread... functions turn a request into system values for
 * pthread calls; readBack() goes the other way and fills the fields from what the system reports.
 * running_ gates cancel(), join() and change(), while created_ decides whether the destructor
 * waits. cancel(), join() and detach() clear running_, so a handle is not joined twice through
 * this object.
 */
#include "Thread.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>

namespace {

// One row serves both directions: getThreadPolicy() searches by policy, getPolicy() by
// systemPolicy.
struct PolicyPair {
  int policy;
  int systemPolicy;
};
// Every other policy is the default time-sharing one.
constexpr PolicyPair kPolicies[] = {{Thread::POLICY_FIFO, SCHED_FIFO},
                                    {Thread::POLICY_ROUND_ROBIN, SCHED_RR}};

}  // namespace

Thread::Thread(Entry entry, void* argument, int policy, int priorityClass, int offset)
    : policy_(policy), priorityClass_(priorityClass), offset_(offset) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  const int systemPolicy = getThreadPolicy(policy);
  sched_param param{};
  param.sched_priority = getThreadPriority(systemPolicy, priorityClass, offset);
  // Without explicit scheduling the new thread would inherit the creator's, and the policy and
  // priority set below would be ignored.
  pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attr, systemPolicy);
  pthread_attr_setschedparam(&attr, &param);
  // A refused creation, for example for lack of permission for a real-time policy, leaves running_
  // false, and later operations answer RESULT_NOT_RUNNING.
  running_ = pthread_create(&handle_, &attr, entry, argument) == 0;
  created_ = running_;
  pthread_attr_destroy(&attr);
}

Thread::Thread(Entry entry, void* argument) {
  running_ = pthread_create(&handle_, nullptr, entry, argument) == 0;
  created_ = running_;
  if (running_) readBack();
}

Thread::Thread() = default;

Thread::~Thread() {
  // An adopted thread has created_ false and is not waited for, as it may be the very thread
  // destroying this object.
  if (running_ && created_) join(nullptr);
}

int Thread::cancel() {
  if (!running_) return RESULT_NOT_RUNNING;
  const int error = pthread_cancel(handle_);
  running_ = false;
  // Nobody joins a cancelled thread later, so it must free itself when it ends.
  if (error == 0 && created_) pthread_detach(handle_);
  if (error == 0) return RESULT_SUCCESS;
  return error == ESRCH ? RESULT_NOT_RUNNING : RESULT_FAILURE;
}

int Thread::join(void** value) {
  if (!running_) return RESULT_NOT_RUNNING;
  const int error = pthread_join(handle_, value);
  running_ = false;
  switch (error) {
    case 0:
      return RESULT_SUCCESS;
    case ESRCH:
      return RESULT_NO_SUCH_THREAD;
    case EDEADLK:
      return RESULT_DEADLOCK;
    case EINVAL:
      return RESULT_INVALID_THREAD;
    default:
      return RESULT_FAILURE;
  }
}

// Marks the thread as not created here, then reads its scheduling; if that read fails, the
// returned class is the one stored before.
int Thread::attach() {
  handle_ = pthread_self();
  created_ = false;
  readBack();
  running_ = true;
  return priorityClass_;
}

// Makes the object let go of the thread without touching the thread itself; the destructor then
// does not wait.
void Thread::detach() {
  running_ = false;
}

int Thread::change(int policy, int priorityClass, int offset) {
  if (!running_) return RESULT_NOT_RUNNING;
  policy_ = policy;
  priorityClass_ = priorityClass;
  offset_ = offset;
  const int systemPolicy = getThreadPolicy(policy);
  sched_param param{};
  param.sched_priority = getThreadPriority(systemPolicy, priorityClass, offset);
  return pthread_setschedparam(handle_, systemPolicy, &param) == 0 ? RESULT_SUCCESS
                                                                   : RESULT_FAILURE;
}

void Thread::exit(void* value) {
  pthread_exit(value);
}

// Needs handle_ set. A failed query leaves the three fields as they were.
void Thread::readBack() {
  int systemPolicy = SCHED_OTHER;
  sched_param param{};
  if (pthread_getschedparam(handle_, &systemPolicy, &param) != 0) return;
  policy_ = getPolicy(systemPolicy);
  priorityClass_ = getPriority(systemPolicy, param.sched_priority, &offset_);
}

int Thread::getThreadPolicy(int policy) {
  for (const PolicyPair& pair : kPolicies) {
    if (pair.policy == policy) return pair.systemPolicy;
  }
  return SCHED_OTHER;
}

int Thread::getPolicy(int systemPolicy) {
  for (const PolicyPair& pair : kPolicies) {
    if (pair.systemPolicy == systemPolicy) return pair.policy;
  }
  return POLICY_DEFAULT;
}

int Thread::getThreadPriority(int systemPolicy, int priorityClass, int offset) {
  return priorityInRange(sched_get_priority_min(systemPolicy), sched_get_priority_max(systemPolicy),
                         priorityClass, offset);
}

int Thread::getPriority(int systemPolicy, int priority, int* offset) {
  return classInRange(sched_get_priority_min(systemPolicy), sched_get_priority_max(systemPolicy),
                      priority, offset);
}

// Classes sit a quarter of the range apart, and anything unknown counts as normal. For 15 to 47
// the step is 8, so PRIORITY_HIGH with offset 3 gives 15 + 24 + 3 = 42.
int Thread::priorityInRange(int min, int max, int priorityClass, int offset) {
  const int step = (max - min) / 4;
  int base = 2 * step;
  switch (priorityClass) {
    case PRIORITY_LOWEST:
      base = 0;
      break;
    case PRIORITY_LOW:
      base = step;
      break;
    case PRIORITY_HIGH:
      base = 3 * step;
      break;
    case PRIORITY_HIGHEST:
      base = 4 * step;
      break;
    default:
      break;
  }
  // In 64 bits, so an extreme offset clamps instead of overflowing.
  const long long priority = static_cast<long long>(min) + base + offset;
  return static_cast<int>(std::clamp<long long>(priority, min, max));
}

// Picks the class at or above the priority, so the offset is usually zero or negative. In 15 to
// 47, priority 42 has d = 27, above 24: PRIORITY_HIGHEST with offset 27 - 32 = -5. The class may
// differ from the one requested, but priorityInRange() turns the pair back into 42.
int Thread::classInRange(int min, int max, int priority, int* offset) {
  const int step = (max - min) / 4;
  const int d = priority - min;
  int priorityClass = PRIORITY_LOWEST;
  int base = 0;
  if (d > 3 * step) {
    priorityClass = PRIORITY_HIGHEST;
    base = 4 * step;
  } else if (d > 2 * step) {
    priorityClass = PRIORITY_HIGH;
    base = 3 * step;
  } else if (d > step) {
    priorityClass = PRIORITY_NORMAL;
    base = 2 * step;
  } else if (d >= 1) {
    priorityClass = PRIORITY_LOW;
    base = step;
  }
  if (offset != nullptr) *offset = d - base;
  return priorityClass;
}
