/*
 * Keeps the routine and its scheduling request until Start, when the new thread applies the policy
 * to itself and then enters the routine. The destructor joins, so the object outlives the lambda
 * that reads its fields.
 */
#include <CAPThread.h>
#include <PlatformClock/PlatformClock.h>
#include <mach/thread_act.h>
#include <pthread.h>

namespace {

// Mach's priority of a task's ordinary thread.
constexpr int kBasePriority = 31;

}  // namespace

CAPThread::CAPThread(ThreadRoutine inRoutine, void* inParameter, UInt32 inPriority,
                     const char* inName)
    : mRoutine(inRoutine),
      mParameter(inParameter),
      mName(inName ? inName : ""),
      mPriority(inPriority) {}

CAPThread::CAPThread(ThreadRoutine inRoutine, void* inParameter, UInt32 inPeriod,
                     UInt32 inComputation, UInt32 inConstraint, bool inIsPreemptible,
                     const char* inName)
    : mRoutine(inRoutine),
      mParameter(inParameter),
      mName(inName ? inName : ""),
      mTimeConstraint(true),
      mPeriod(inPeriod),
      mComputation(inComputation),
      mConstraint(inConstraint),
      mIsPreemptible(inIsPreemptible) {}

CAPThread::~CAPThread() {
  if (mThread.joinable()) mThread.join();
}

void CAPThread::Start() {
  // A thread whose routine has returned stays joinable until the destructor, so one object runs
  // its routine at most once.
  if (mThread.joinable()) return;
  // Started through the clock, so virtual time waits for its start-up work.
  mThread = platform::clock::startThread([this] {
    ApplyPolicy();
    mRoutine(mParameter);
  });
}

void CAPThread::ApplyPolicy() const {
  const thread_act_t self = pthread_mach_thread_np(pthread_self());
  if (mTimeConstraint) {
    thread_time_constraint_policy_data_t policy{mPeriod, mComputation, mConstraint, mIsPreemptible};
    thread_policy_set(self, THREAD_TIME_CONSTRAINT_POLICY,
                      reinterpret_cast<thread_policy_t>(&policy),
                      THREAD_TIME_CONSTRAINT_POLICY_COUNT);
    return;
  }
  // Timesharing is turned off first, which makes the priority fixed.
  thread_extended_policy_data_t fixed{false};
  thread_policy_set(self, THREAD_EXTENDED_POLICY, reinterpret_cast<thread_policy_t>(&fixed),
                    THREAD_EXTENDED_POLICY_COUNT);
  // Precedence is a signed offset from the base, hence the cast before subtracting: priority 47
  // gives 16, priority 20 gives -11.
  thread_precedence_policy_data_t precedence{integer_t(mPriority) - kBasePriority};
  thread_policy_set(self, THREAD_PRECEDENCE_POLICY, reinterpret_cast<thread_policy_t>(&precedence),
                    THREAD_PRECEDENCE_POLICY_COUNT);
}
