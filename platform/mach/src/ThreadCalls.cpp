// Thread names and scheduling policies.

#include <mach/mach_init.h>
#include <mach/thread_act.h>

#include "ThreadRegistry.h"

using platform::mach::ThreadRegistry;

extern "C" {

// Repeated calls from one thread give the same name, and no reference is added that would have to
// be released.
thread_act_t mach_thread_self(void) {
  return ThreadRegistry::instance().nameOf(pthread_self());
}

mach_port_t pthread_mach_thread_np(pthread_t thread) {
  return ThreadRegistry::instance().nameOf(thread);
}

kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor,
                                thread_policy_t policy_info, mach_msg_type_number_t count) {
  return ThreadRegistry::instance().set(thread, flavor, policy_info, count);
}

// Both count and get_default are read before they are written: they bring in the room available
// and the wish for defaults, and take back the length written and whether defaults were used.
kern_return_t thread_policy_get(thread_act_t thread, thread_policy_flavor_t flavor,
                                thread_policy_t policy_info, mach_msg_type_number_t* count,
                                boolean_t* get_default) {
  return ThreadRegistry::instance().get(thread, flavor, policy_info, count, get_default);
}

}  // extern "C"
