#pragma once
// The scheduling policies set on one thread, and the Linux scheduling they
// map to (see <mach/thread_act.h>).

#include <mach/thread_policy.h>

#include <optional>

namespace platform::mach {

class ThreadPolicies {
 public:
  struct Scheduling {
    int policy;
    int priority;
  };

  kern_return_t set(thread_policy_flavor_t flavor, const integer_t* info,
                    mach_msg_type_number_t count);
  kern_return_t get(thread_policy_flavor_t flavor, integer_t* info, mach_msg_type_number_t* count,
                    boolean_t* getDefault) const;

  Scheduling scheduling() const;

 private:
  std::optional<thread_extended_policy_data_t> extended_;
  std::optional<thread_time_constraint_policy_data_t> timeConstraint_;
  std::optional<thread_precedence_policy_data_t> precedence_;
  // The time constraint came after any extended policy, so it rules.
  bool realTime_ = false;
};

}  // namespace platform::mach
