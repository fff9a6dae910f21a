#pragma once
// The names of the process's threads and the policies set on each. A thread
// is known by its handle and its CPU-time clock, so a later thread that
// reuses a handle gets a name and policies of its own.

#include <mach/thread_policy.h>
#include <pthread.h>
#include <time.h>

#include <map>
#include <mutex>

#include "ThreadPolicies.h"

namespace platform::mach {

class ThreadRegistry {
 public:
  // Lives as long as the process.
  static ThreadRegistry& instance();

  // MACH_PORT_NULL for a thread that no longer exists.
  mach_port_t nameOf(pthread_t thread);
  // Records the policy, then asks the system for the scheduling it maps to;
  // a refusal there leaves the thread as it was and is not an error.
  kern_return_t set(mach_port_t name, thread_policy_flavor_t flavor, const integer_t* info,
                    mach_msg_type_number_t count);
  kern_return_t get(mach_port_t name, thread_policy_flavor_t flavor, integer_t* info,
                    mach_msg_type_number_t* count, boolean_t* getDefault);

 private:
  struct Thread {
    pthread_t handle;
    clockid_t clock;
    ThreadPolicies policies;
  };

  ThreadRegistry() = default;

  std::mutex mutex_;
  std::map<mach_port_t, Thread> threads_;
  std::map<pthread_t, mach_port_t> names_;
};

}  // namespace platform::mach
