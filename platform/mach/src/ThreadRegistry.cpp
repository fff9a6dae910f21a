/*
 * Gives threads names in the port space and keeps their policies under those names. One map leads
 * from handle to name and the other from name to thread, and both change together under the lock.
 * That lock is taken before the port space's own, so code holding the port space's lock must not
 * call in here. A thread must have been named by nameOf before set or get knows it.
 */
#include "ThreadRegistry.h"

#include <sched.h>

#include "PortSpace.h"

namespace platform::mach {

ThreadRegistry& ThreadRegistry::instance() {
  static ThreadRegistry* const registry = new ThreadRegistry;
  return *registry;
}

mach_port_t ThreadRegistry::nameOf(pthread_t thread) {
  clockid_t clock;
  if (pthread_getcpuclockid(thread, &clock) != 0) return MACH_PORT_NULL;
  std::lock_guard guard(mutex_);
  auto known = names_.find(thread);
  if (known != names_.end()) {
    auto it = threads_.find(known->second);
    if (it != threads_.end() && it->second.clock == clock) return known->second;
    // An ended thread's handle, reused.
    PortSpace::instance().removeThreadName(known->second);
    // The name is read through known, so that iterator has to be erased last.
    threads_.erase(known->second);
    names_.erase(known);
  }
  mach_port_t name = MACH_PORT_NULL;
  if (PortSpace::instance().addThreadName(&name) != KERN_SUCCESS) return MACH_PORT_NULL;
  threads_.emplace(name, Thread{thread, clock, {}});
  names_[thread] = name;
  return name;
}

kern_return_t ThreadRegistry::set(mach_port_t name, thread_policy_flavor_t flavor,
                                  const integer_t* info, mach_msg_type_number_t count) {
  std::lock_guard guard(mutex_);
  auto it = threads_.find(name);
  if (it == threads_.end()) return KERN_INVALID_ARGUMENT;
  Thread& thread = it->second;
  const kern_return_t result = thread.policies.set(flavor, info, count);
  if (result != KERN_SUCCESS) return result;
  // Worked out from all the stored flavors, so the one just set need not be the one that decides.
  const ThreadPolicies::Scheduling scheduling = thread.policies.scheduling();
  // Importance alone changes nothing for a time-sharing thread.
  if (flavor == THREAD_PRECEDENCE_POLICY && scheduling.policy != SCHED_RR) return KERN_SUCCESS;
  sched_param param{};
  param.sched_priority = scheduling.priority;
  // Linux may refuse real-time scheduling to a process without the privilege for it. The policy
  // stays recorded, so get reports what was set and not what the system runs.
  pthread_setschedparam(thread.handle, scheduling.policy, &param);
  return KERN_SUCCESS;
}

kern_return_t ThreadRegistry::get(mach_port_t name, thread_policy_flavor_t flavor, integer_t* info,
                                  mach_msg_type_number_t* count, boolean_t* getDefault) {
  std::lock_guard guard(mutex_);
  auto it = threads_.find(name);
  if (it == threads_.end()) return KERN_INVALID_ARGUMENT;
  return it->second.policies.get(flavor, info, count, getDefault);
}

}  // namespace platform::mach
