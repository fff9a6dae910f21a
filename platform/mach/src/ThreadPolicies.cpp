/*
 * Stores the last accepted policy of each flavor and reduces them to one Linux policy and
 * priority. Policies come and go as integer arrays, whose length is checked against the flavor
 * before a copy is made. The scheduling is only worked out here; applying it to a thread is left
 * to the caller.
 */
#include "ThreadPolicies.h"

#include <sched.h>

#include <algorithm>
#include <cstring>

namespace platform::mach {

namespace {

// Mach priorities, scaled onto the system's real-time range.
constexpr int kHighestPriority = 127;
constexpr int kRealTimePriority = 97;
constexpr int kHighestTaskPriority = 63;
constexpr int kTaskBasePriority = 31;

// These answer get when a flavor was never set or its default is asked for. The default time
// constraint cannot be passed back to set, which refuses a computation of 0.
constexpr thread_extended_policy_data_t kDefaultExtended{1};
constexpr thread_time_constraint_policy_data_t kDefaultTimeConstraint{0, 0, 0, 1};
constexpr thread_precedence_policy_data_t kDefaultPrecedence{0};

// Multiplies before dividing, so the integer division loses less than one step. With Linux's usual
// range of 1 to 99, priority 97 gives 1 + 98 * 97 / 127 = 75, and 31 gives 24.
int systemPriority(int systemPolicy, int machPriority) {
  const int min = sched_get_priority_min(systemPolicy);
  const int max = sched_get_priority_max(systemPolicy);
  return min + (max - min) * machPriority / kHighestPriority;
}

// Zero stands for an unknown flavor; set and get both refuse it before their own switch.
mach_msg_type_number_t countOf(thread_policy_flavor_t flavor) {
  switch (flavor) {
    case THREAD_EXTENDED_POLICY:
      return THREAD_EXTENDED_POLICY_COUNT;
    case THREAD_TIME_CONSTRAINT_POLICY:
      return THREAD_TIME_CONSTRAINT_POLICY_COUNT;
    case THREAD_PRECEDENCE_POLICY:
      return THREAD_PRECEDENCE_POLICY_COUNT;
    default:
      return 0;
  }
}

template <class Policy>
Policy read(const integer_t* info) {
  // Copying the bytes avoids any demand on the alignment of info. The caller has already checked
  // that enough integers are there.
  Policy policy;
  std::memcpy(&policy, info, sizeof policy);
  return policy;
}

template <class Policy>
void write(integer_t* info, const std::optional<Policy>& set, const Policy& fallback,
           bool wantDefault, boolean_t* getDefault) {
  const bool useDefault = wantDefault || !set.has_value();
  const Policy& policy = useDefault ? fallback : *set;
  std::memcpy(info, &policy, sizeof policy);
  if (getDefault != nullptr) *getDefault = useDefault;
}

}  // namespace

kern_return_t ThreadPolicies::set(thread_policy_flavor_t flavor, const integer_t* info,
                                  mach_msg_type_number_t count) {
  const mach_msg_type_number_t needed = countOf(flavor);
  if (needed == 0 || info == nullptr || count < needed) return KERN_INVALID_ARGUMENT;
  switch (flavor) {
    case THREAD_EXTENDED_POLICY:
      extended_ = read<thread_extended_policy_data_t>(info);
      // The later of these two flavors rules. The time constraint stays stored, so get still
      // reports it.
      realTime_ = false;
      break;
    case THREAD_TIME_CONSTRAINT_POLICY: {
      const auto policy = read<thread_time_constraint_policy_data_t>(info);
      // Checked before anything is stored, so a refused policy leaves the earlier one in force. A
      // computation of 5 passes with a constraint of 5 and fails with 4.
      if (policy.computation == 0 || policy.computation > policy.constraint) {
        return KERN_INVALID_ARGUMENT;
      }
      timeConstraint_ = policy;
      realTime_ = true;
      break;
    }
    // Only the precedence flavor can get here, since countOf has ruled out unknown ones.
    default:
      precedence_ = read<thread_precedence_policy_data_t>(info);
      break;
  }
  return KERN_SUCCESS;
}

kern_return_t ThreadPolicies::get(thread_policy_flavor_t flavor, integer_t* info,
                                  mach_msg_type_number_t* count, boolean_t* getDefault) const {
  const mach_msg_type_number_t needed = countOf(flavor);
  if (needed == 0 || info == nullptr || count == nullptr || *count < needed) {
    return KERN_INVALID_ARGUMENT;
  }
  // Read first, because write stores its answer in the same variable.
  const bool wantDefault = getDefault != nullptr && *getDefault;
  switch (flavor) {
    case THREAD_EXTENDED_POLICY:
      write(info, extended_, kDefaultExtended, wantDefault, getDefault);
      break;
    case THREAD_TIME_CONSTRAINT_POLICY:
      write(info, timeConstraint_, kDefaultTimeConstraint, wantDefault, getDefault);
      break;
    default:
      write(info, precedence_, kDefaultPrecedence, wantDefault, getDefault);
      break;
  }
  *count = needed;
  return KERN_SUCCESS;
}

ThreadPolicies::Scheduling ThreadPolicies::scheduling() const {
  if (realTime_) return {SCHED_FIFO, systemPriority(SCHED_FIFO, kRealTimePriority)};
  if (extended_ && !extended_->timeshare) {
    const int importance = precedence_ ? precedence_->importance : 0;
    // Importance may be any int, so the sum is made in 64 bits: 31 + 10 gives 41, 31 + 100 is held
    // at 63 and 31 - 50 at 0.
    const long long priority = std::clamp<long long>(
        static_cast<long long>(kTaskBasePriority) + importance, 0, kHighestTaskPriority);
    return {SCHED_RR, systemPriority(SCHED_RR, int(priority))};
  }
  // Linux accepts only priority 0 with SCHED_OTHER.
  return {SCHED_OTHER, 0};
}

}  // namespace platform::mach
