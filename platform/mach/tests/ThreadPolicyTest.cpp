/*
 * Checks the Mach thread calls on Linux from two sides: what thread_policy_get reports back, and
 * what pthreads says the calling thread is really scheduled as. Small helpers wrap one policy
 * flavor each, and the tests combine them on short-lived threads, so that settings, dropped
 * privileges and names end with the thread that had them. Results are captured by reference and
 * compared after the join. The tests that depend on real-time rights first probe for them, and
 * skip when the machine does not give the situation they need.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <mach/mach.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace {

// Runs body on a thread of its own and waits for it.
void onThread(const std::function<void()>& body) {
  // The join comes before the return, so a body may capture the caller's locals by reference, and
  // what it wrote can be read afterwards without a lock.
  std::thread(body).join();
}

// Takes the right to raise scheduling from the calling thread alone
// (capabilities belong to a thread on Linux), so it runs as an
// unprivileged one does whoever started the test.
void dropSchedulingPrivilege() {
  // Pid 0 means the calling thread. Version 3 splits the capability sets over two 32-bit words,
  // hence the array of two below.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
  // CAP_SYS_NICE is 23, so this clears bit 23 of word 0. All other bits go back as capget returned
  // them.
  data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
  ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
}

// Whether the calling thread may ask for real-time scheduling at all.
bool mayUseRealTime() {
  int policy = 0;
  sched_param saved{};
  pthread_getschedparam(pthread_self(), &policy, &saved);
  sched_param lowest{};
  // The least real-time priority is asked for, so even a small RLIMIT_RTPRIO counts as permission.
  lowest.sched_priority = sched_get_priority_min(SCHED_RR);
  // Trying it covers both ways to be allowed, the capability and the resource limit. On success
  // the saved scheduling is put back, so the probe leaves the thread as it found it.
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &lowest) != 0) return false;
  pthread_setschedparam(pthread_self(), policy, &saved);
  return true;
}

// Linux scheduling as read from pthreads. SCHED_OTHER is 0, so the initial -1 can't be mistaken
// for a real policy.
struct Applied {
  int policy = -1;
  int priority = -1;
};

// Has to run on the thread being examined, which is why the tests call it inside the onThread
// body.
Applied appliedToThisThread() {
  Applied applied;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &applied.policy, &param);
  applied.priority = param.sched_priority;
  return applied;
}

// The trailing 1 is the preemptible field, which LaterReaderSeesWhatWasSet reads back.
kern_return_t setTimeConstraint(thread_act_t thread, uint32_t period, uint32_t computation,
                                uint32_t constraint) {
  thread_time_constraint_policy_data_t policy{period, computation, constraint, 1};
  return thread_policy_set(thread, THREAD_TIME_CONSTRAINT_POLICY,
                           reinterpret_cast<thread_policy_t>(&policy),
                           THREAD_TIME_CONSTRAINT_POLICY_COUNT);
}

kern_return_t setExtended(thread_act_t thread, boolean_t timeshare) {
  thread_extended_policy_data_t policy{timeshare};
  return thread_policy_set(thread, THREAD_EXTENDED_POLICY,
                           reinterpret_cast<thread_policy_t>(&policy),
                           THREAD_EXTENDED_POLICY_COUNT);
}

kern_return_t setPrecedence(thread_act_t thread, integer_t importance) {
  thread_precedence_policy_data_t policy{importance};
  return thread_policy_set(thread, THREAD_PRECEDENCE_POLICY,
                           reinterpret_cast<thread_policy_t>(&policy),
                           THREAD_PRECEDENCE_POLICY_COUNT);
}

// isDefault works both ways: it goes in saying whether the default is wanted and comes out saying
// whether the default was given. Whatever the caller stored there is overwritten by askDefault.
// The checks are EXPECT because ASSERT can't be used in a function that returns a value.
thread_time_constraint_policy_data_t timeConstraintOf(thread_act_t thread, boolean_t* isDefault,
                                                      bool askDefault = false) {
  thread_time_constraint_policy_data_t policy{};
  mach_msg_type_number_t count = THREAD_TIME_CONSTRAINT_POLICY_COUNT;
  *isDefault = askDefault;
  EXPECT_EQ(thread_policy_get(thread, THREAD_TIME_CONSTRAINT_POLICY,
                              reinterpret_cast<thread_policy_t>(&policy), &count, isDefault),
            KERN_SUCCESS);
  EXPECT_EQ(count, THREAD_TIME_CONSTRAINT_POLICY_COUNT);
  return policy;
}

TEST(ThreadName, OneNamePerThread) {
  const thread_act_t mine = mach_thread_self();
  EXPECT_TRUE(MACH_PORT_VALID(mine));
  EXPECT_EQ(mach_thread_self(), mine);
  EXPECT_EQ(pthread_mach_thread_np(pthread_self()), mine);
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), mine), KERN_SUCCESS);
  EXPECT_EQ(mach_thread_self(), mine) << "a thread name outlives a deallocate";

  // Taken out here because pthread_self() inside the lambda would name the new thread.
  const pthread_t creator = pthread_self();
  thread_act_t other = MACH_PORT_NULL;
  thread_act_t creatorSeen = MACH_PORT_NULL;
  onThread([&] {
    other = mach_thread_self();
    creatorSeen = pthread_mach_thread_np(creator);
  });
  EXPECT_TRUE(MACH_PORT_VALID(other));
  EXPECT_NE(other, mine);
  EXPECT_EQ(creatorSeen, mine);
}

// Threads that end and are followed by new ones (which may reuse their
// handles) never inherit an earlier thread's name or policies.
TEST(ThreadName, LaterThreadsStartAfresh) {
  // Handle reuse is up to the system, so several rounds give it a chance to happen.
  for (int round = 0; round < 20; ++round) {
    thread_act_t first = MACH_PORT_NULL;
    onThread([&] {
      first = mach_thread_self();
      // Leaves a policy behind that the second thread would report as its own, with isDefault
      // false, if records followed a reused handle.
      EXPECT_EQ(setTimeConstraint(first, 1'000'000, 200'000, 500'000), KERN_SUCCESS);
    });
    onThread([&] {
      const thread_act_t second = mach_thread_self();
      EXPECT_NE(second, first);
      boolean_t isDefault = false;
      timeConstraintOf(second, &isDefault);
      EXPECT_TRUE(isDefault);
    });
  }
}

// What one thread sets on another, a third reads back.
TEST(ThreadPolicy, LaterReaderSeesWhatWasSet) {
  thread_act_t target = MACH_PORT_NULL;
  onThread([&] {
    target = mach_thread_self();
    // The target is blocked in this join while the other thread works on it, so its name stays
    // that of a living thread.
    onThread([&] {
      EXPECT_EQ(setTimeConstraint(target, 2'902'494, 1'451'247, 2'902'494), KERN_SUCCESS);
      EXPECT_EQ(setExtended(target, false), KERN_SUCCESS);
      EXPECT_EQ(setPrecedence(target, 12), KERN_SUCCESS);
    });
    onThread([&] {
      boolean_t isDefault = true;
      const auto constraint = timeConstraintOf(target, &isDefault);
      EXPECT_FALSE(isDefault);
      EXPECT_EQ(constraint.period, 2'902'494u);
      EXPECT_EQ(constraint.computation, 1'451'247u);
      EXPECT_EQ(constraint.constraint, 2'902'494u);
      EXPECT_TRUE(constraint.preemptible);

      // Both start with values opposite to those expected, so the checks pass only if the calls
      // wrote to them.
      thread_extended_policy_data_t extended{1};
      thread_precedence_policy_data_t precedence{0};
      mach_msg_type_number_t count = THREAD_EXTENDED_POLICY_COUNT;
      isDefault = false;
      EXPECT_EQ(thread_policy_get(target, THREAD_EXTENDED_POLICY,
                                  reinterpret_cast<thread_policy_t>(&extended), &count, &isDefault),
                KERN_SUCCESS);
      EXPECT_FALSE(extended.timeshare);
      // The count is read as the room available and written as the amount filled, so it is set
      // anew for each flavor.
      count = THREAD_PRECEDENCE_POLICY_COUNT;
      EXPECT_EQ(
          thread_policy_get(target, THREAD_PRECEDENCE_POLICY,
                            reinterpret_cast<thread_policy_t>(&precedence), &count, &isDefault),
          KERN_SUCCESS);
      EXPECT_EQ(precedence.importance, 12);

      timeConstraintOf(target, &isDefault, true);
      EXPECT_TRUE(isDefault) << "asked for the default, given it";
    });
  });
}

// One refused call. The period is not listed, as the test uses the same one for every row.
struct BadPolicy {
  const char* name;
  thread_policy_flavor_t flavor;
  mach_msg_type_number_t count;
  uint32_t computation;
  uint32_t constraint;
  bool unknownThread;
};

// A refused policy leaves the one set before it.
TEST(ThreadPolicy, InvalidPoliciesAreRefused) {
  const thread_act_t self = mach_thread_self();
  ASSERT_EQ(setTimeConstraint(self, 1000, 100, 200), KERN_SUCCESS);
  // Each row spoils one thing and keeps the rest acceptable; in the fourth, for example, a
  // computation of 300 exceeds a constraint of 200.
  const BadPolicy cases[] = {
      {"unknown flavor", 99, 4, 100, 200, false},
      {"short count", THREAD_TIME_CONSTRAINT_POLICY, 3, 100, 200, false},
      {"no computation", THREAD_TIME_CONSTRAINT_POLICY, 4, 0, 200, false},
      {"computation beyond constraint", THREAD_TIME_CONSTRAINT_POLICY, 4, 300, 200, false},
      {"no such thread", THREAD_TIME_CONSTRAINT_POLICY, 4, 100, 200, true},
  };
  for (const BadPolicy& c : cases) {
    SCOPED_TRACE(c.name);
    // The period of 5000 differs from the 1000 set above, so a refused call that was recorded
    // after all would show in the read after the loop.
    thread_time_constraint_policy_data_t policy{5000, c.computation, c.constraint, 1};
    EXPECT_EQ(thread_policy_set(c.unknownThread ? mach_task_self() : self, c.flavor,
                                reinterpret_cast<thread_policy_t>(&policy), c.count),
              KERN_INVALID_ARGUMENT);
  }
  boolean_t isDefault = false;
  EXPECT_EQ(timeConstraintOf(self, &isDefault).period, 1000u);

  thread_time_constraint_policy_data_t room{};
  // Room for one element too few: reading is refused as well as setting.
  mach_msg_type_number_t count = THREAD_TIME_CONSTRAINT_POLICY_COUNT - 1;
  EXPECT_EQ(thread_policy_get(self, THREAD_TIME_CONSTRAINT_POLICY,
                              reinterpret_cast<thread_policy_t>(&room), &count, &isDefault),
            KERN_INVALID_ARGUMENT);
}

// Without the privilege the system refuses real-time scheduling; the call
// still succeeds, the policy is recorded and the thread runs on as it was.
TEST(ThreadPolicy, UnprivilegedThreadIsRecordedNotRefused) {
  bool allowed = true;
  Applied before;
  Applied after;
  boolean_t isDefault = true;
  thread_time_constraint_policy_data_t recorded{};
  onThread([&] {
    // Comes before the probe, so that allowed reflects only what remains without the capability.
    dropSchedulingPrivilege();
    allowed = mayUseRealTime();
    before = appliedToThisThread();
    EXPECT_EQ(setTimeConstraint(mach_thread_self(), 1'000'000, 300'000, 600'000), KERN_SUCCESS);
    EXPECT_EQ(setExtended(mach_thread_self(), false), KERN_SUCCESS);
    EXPECT_EQ(setPrecedence(mach_thread_self(), 20), KERN_SUCCESS);
    after = appliedToThisThread();
    recorded = timeConstraintOf(mach_thread_self(), &isDefault);
  });
  // Dropping the capability doesn't lift a resource limit that grants real-time priorities, and
  // then before and after may rightly differ. The skip stands outside the lambda because it
  // returns only from the function it is in.
  if (allowed) GTEST_SKIP() << "this process's limits allow real-time scheduling";
  EXPECT_EQ(after.policy, before.policy);
  EXPECT_EQ(after.priority, before.priority);
  EXPECT_FALSE(isDefault);
  EXPECT_EQ(recorded.computation, 300'000u);
}

// Maps a Mach priority of 0 to 127 onto the policy's own range, multiplying before the integer
// division. With Linux's 1 to 99, priority 97 gives 1 + 98 * 97 / 127 = 75, 31 gives 24 and 51
// gives 40.
int scaled(int systemPolicy, int machPriority) {
  const int min = sched_get_priority_min(systemPolicy);
  return min + (sched_get_priority_max(systemPolicy) - min) * machPriority / 127;
}

// Where the system allows it, each policy reaches the thread's scheduling.
TEST(ThreadPolicy, PrivilegedThreadGetsTheMappedScheduling) {
  bool allowed = false;
  Applied realTime;
  Applied fixed;
  Applied fixedMoreImportant;
  Applied timeShared;
  onThread([&] {
    allowed = mayUseRealTime();
    if (!allowed) return;
    const thread_act_t self = mach_thread_self();
    // The order matters: each snapshot shows the effect of the call just before it, on top of the
    // earlier ones. The fixed snapshot is taken before any importance is set, so it shows the base
    // priority.
    setTimeConstraint(self, 1'000'000, 300'000, 600'000);
    realTime = appliedToThisThread();
    setExtended(self, false);
    fixed = appliedToThisThread();
    setPrecedence(self, 20);
    fixedMoreImportant = appliedToThisThread();
    setExtended(self, true);
    timeShared = appliedToThisThread();
  });
  if (!allowed) GTEST_SKIP() << "no privilege for real-time scheduling here";
  EXPECT_EQ(realTime.policy, SCHED_FIFO);
  EXPECT_EQ(realTime.priority, scaled(SCHED_FIFO, 97));
  EXPECT_EQ(fixed.policy, SCHED_RR);
  EXPECT_EQ(fixed.priority, scaled(SCHED_RR, 31));
  EXPECT_EQ(fixedMoreImportant.policy, SCHED_RR);
  // The importance is added to the base: 31 + 20 = 51.
  EXPECT_EQ(fixedMoreImportant.priority, scaled(SCHED_RR, 51));
  EXPECT_EQ(timeShared.policy, SCHED_OTHER);
}

}  // namespace
