/*
 * Checks the Thread wrapper around POSIX threads: first the arithmetic between priority classes
 * and system priorities, which needs no thread, then the life of real threads. A Thread made with
 * a function runs at once and stays running until join(), cancel() or its destructor ends that;
 * afterwards further calls answer RESULT_NOT_RUNNING. The thread functions report through their
 * return value, their argument or the globals in this namespace, and a join or a mutex orders
 * those writes before the test reads them.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Thread.h"

namespace {

struct PriorityCase {
  int priorityClass;
  int offset;
  int priority;
};

// A system range of 0 to 63: step 15.
TEST(ThreadPriority, ClassAndOffsetMapIntoTheRange) {
  // A class sits at min + (class - 1) * step, where the step is a quarter of the width: 63 / 4 =
  // 15, so class 3 with offset 7 is 30 + 7 = 37. Results are held to the range even for INT_MAX,
  // where a plain int addition to 60 would overflow. Classes outside 1 to 5 count as class 3.
  const PriorityCase cases[] = {
      {1, 0, 0},  {2, 0, 15}, {3, 0, 30},  {4, 0, 45},       {5, 0, 60},
      {3, 7, 37}, {5, 3, 63}, {5, 10, 63}, {1, -5, 0},       {2, -20, 0},
      {0, 0, 30}, {6, 0, 30}, {-1, 2, 32}, {5, INT_MAX, 63}, {1, INT_MIN, 0},
  };
  for (const PriorityCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << c.priorityClass << " offset " << c.offset);
    EXPECT_EQ(Thread::priorityInRange(0, 63, c.priorityClass, c.offset), c.priority);
  }
}

TEST(ThreadPriority, PriorityMapsBackToClassAndOffset) {
  // The way back picks the lowest class whose own priority is not below the given one, so most
  // offsets are zero or negative. It is no exact inverse: class 3 with offset 10 gives 40, which
  // comes back as class 4 with offset -5.
  const PriorityCase cases[] = {
      {1, 0, 0},   {2, -14, 1}, {2, 0, 15},   {3, -14, 16}, {3, 0, 30}, {4, -14, 31},
      {4, -5, 40}, {4, 0, 45},  {5, -14, 46}, {5, -13, 47}, {5, 0, 60}, {5, 3, 63},
  };
  for (const PriorityCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "priority " << c.priority);
    int offset = 99;
    EXPECT_EQ(Thread::classInRange(0, 63, c.priority, &offset), c.priorityClass);
    EXPECT_EQ(offset, c.offset);
  }
}

TEST(ThreadPriority, HighestAndLowestClassReachTheEndsOfTheRange) {
  // A round-robin range whose width divides by four.
  EXPECT_EQ(Thread::priorityInRange(15, 47, Thread::PRIORITY_HIGHEST, 0), 47);
  // The step is 32 / 4 = 8 and the lowest class already sits at 15, so the negative offset is cut
  // off.
  EXPECT_EQ(Thread::priorityInRange(15, 47, Thread::PRIORITY_LOWEST, -5), 15);
  int offset = 1;
  EXPECT_EQ(Thread::classInRange(15, 47, 47, &offset), Thread::PRIORITY_HIGHEST);
  EXPECT_EQ(offset, 0);
}

TEST(ThreadPriority, SystemRangeOfEachPolicy) {
  const int min = sched_get_priority_min(SCHED_RR);
  const int max = sched_get_priority_max(SCHED_RR);
  EXPECT_EQ(Thread::getThreadPriority(SCHED_RR, Thread::PRIORITY_HIGHEST, 0),
            Thread::priorityInRange(min, max, Thread::PRIORITY_HIGHEST, 0));
  EXPECT_EQ(Thread::getThreadPriority(SCHED_RR, Thread::PRIORITY_HIGHEST, 1000), max);
  EXPECT_EQ(Thread::getThreadPriority(SCHED_RR, Thread::PRIORITY_LOWEST, -5), min);
  int offset = 1;
  EXPECT_EQ(Thread::getPriority(SCHED_RR, max, &offset), Thread::PRIORITY_HIGHEST);
  // A policy whose range is a single value.
  EXPECT_EQ(Thread::priorityInRange(0, 0, Thread::PRIORITY_HIGHEST, 4), 0);
  // With a step of zero the classes share one priority, and the lowest class is reported.
  EXPECT_EQ(Thread::classInRange(0, 0, 0, &offset), Thread::PRIORITY_LOWEST);
  EXPECT_EQ(offset, 0);
}

TEST(ThreadPriority, PolicyMapping) {
  struct PolicyCase {
    int policy;
    int systemPolicy;
    // What systemPolicy maps back to. It differs from policy for 7 and -1, which become
    // SCHED_OTHER and so return as the default.
    int back;
  };
  const PolicyCase cases[] = {{Thread::POLICY_FIFO, SCHED_FIFO, Thread::POLICY_FIFO},
                              {Thread::POLICY_ROUND_ROBIN, SCHED_RR, Thread::POLICY_ROUND_ROBIN},
                              {Thread::POLICY_DEFAULT, SCHED_OTHER, Thread::POLICY_DEFAULT},
                              {7, SCHED_OTHER, Thread::POLICY_DEFAULT},
                              {-1, SCHED_OTHER, Thread::POLICY_DEFAULT}};
  for (const PolicyCase& c : cases) {
    EXPECT_EQ(Thread::getThreadPolicy(c.policy), c.systemPolicy) << c.policy;
    EXPECT_EQ(Thread::getPolicy(c.systemPolicy), c.back) << c.policy;
  }
  EXPECT_EQ(Thread::getPolicy(SCHED_BATCH), Thread::POLICY_DEFAULT);
}

TEST(Thread, OperationsOnAThreadThatIsNotRunning) {
  Thread thread;
  EXPECT_FALSE(thread.isRunning());
  EXPECT_EQ(thread.cancel(), Thread::RESULT_NOT_RUNNING);
  EXPECT_EQ(thread.join(nullptr), Thread::RESULT_NOT_RUNNING);
  EXPECT_EQ(thread.change(Thread::POLICY_DEFAULT, Thread::PRIORITY_NORMAL, 0),
            Thread::RESULT_NOT_RUNNING);
  EXPECT_EQ(thread.policy(), Thread::POLICY_DEFAULT);
  EXPECT_EQ(thread.priorityClass(), Thread::PRIORITY_NORMAL);
  EXPECT_EQ(thread.priorityOffset(), 0);
  EXPECT_FALSE(thread.isRunning());
}

void* returnArgument(void* argument) {
  return argument;
}

// Has no return statement, so it depends on Thread::exit() not coming back.
void* exitWith(void* argument) {
  Thread::exit(argument);
}

TEST(Thread, JoinHandsBackTheThreadsValue) {
  int token = 0;
  Thread thread(&returnArgument, &token);
  ASSERT_TRUE(thread.isRunning());
  EXPECT_EQ(thread.policy(), Thread::POLICY_DEFAULT);
  void* value = nullptr;
  EXPECT_EQ(thread.join(&value), Thread::RESULT_SUCCESS);
  EXPECT_EQ(value, &token);
  EXPECT_FALSE(thread.isRunning());
  // Joining a pthread twice is undefined, so the first join has to make the object give the thread
  // up.
  EXPECT_EQ(thread.join(&value), Thread::RESULT_NOT_RUNNING);
  EXPECT_EQ(thread.cancel(), Thread::RESULT_NOT_RUNNING);
}

// What the cancelled thread touches outlives the test: it gets the descriptor
// by value and reports its end through statics.
std::mutex gEndMutex;
std::condition_variable gEndChanged;
// Guarded by gEndMutex. The test resets it before starting the thread, so a repeated run does not
// see an earlier end.
bool gEnded = false;

void markEnded(void*) {
  std::lock_guard lock(gEndMutex);
  gEnded = true;
  gEndChanged.notify_all();
}

void* readOnePipeByte(void* argument) {
  const int fd = int(reinterpret_cast<intptr_t>(argument));
  // Registered before the blocking read so that a cancellation there still runs markEnded. Push
  // and pop are macros that open and close one block, so they must stay paired in this function.
  pthread_cleanup_push(markEnded, nullptr);
  char byte = 0;
  // Nothing is written to the pipe, so the read waits until the cancellation; a failed call, such
  // as an interrupted one, is repeated.
  while (read(fd, &byte, 1) < 0) {
  }
  pthread_cleanup_pop(1);
  return nullptr;
}

// The thread waits in a cancellation point; nobody joins it afterwards, so a
// cancelled thread must be detached (ThreadSanitizer reports a leaked thread).
TEST(Thread, CancelEndsAWaitingThreadWithoutLeavingItUnjoined) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    std::lock_guard lock(gEndMutex);
    gEnded = false;
  }
  {
    Thread thread(&readOnePipeByte, reinterpret_cast<void*>(intptr_t(fds[0])));
    ASSERT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.cancel(), Thread::RESULT_SUCCESS);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.join(nullptr), Thread::RESULT_NOT_RUNNING);
  }
  {
    // Only a guard against a hang: the cancelled read ends the thread at once.
    std::unique_lock lock(gEndMutex);
    EXPECT_TRUE(gEndChanged.wait_for(lock, std::chrono::seconds(10), [] { return gEnded; }));
  }
  // Closed after the wait, so that the descriptor number is not reused while the thread may still
  // read from it.
  close(fds[0]);
  close(fds[1]);
}

TEST(Thread, ExitEndsTheThreadWithItsValue) {
  int token = 0;
  Thread thread(&exitWith, &token);
  void* value = nullptr;
  EXPECT_EQ(thread.join(&value), Thread::RESULT_SUCCESS);
  EXPECT_EQ(value, &token);
}

struct Scheduling {
  int policy = -1;
  int priority = -1;
};

void* readOwnScheduling(void* argument) {
  auto* scheduling = static_cast<Scheduling*>(argument);
  sched_param param{};
  pthread_getschedparam(pthread_self(), &scheduling->policy, &param);
  scheduling->priority = param.sched_priority;
  return nullptr;
}

// Made from a batch-scheduled thread, so a thread that inherited its
// creator's scheduling would show it.
TEST(Thread, ExplicitTimeSharingSchedulingIsApplied) {
  Scheduling seen;
  int creatorPolicy = -1;
  // A separate creator takes the batch policy, so the thread that runs the tests keeps its own.
  std::thread creator([&] {
    sched_param batch{};
    ASSERT_EQ(pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch), 0);
    creatorPolicy = sched_getscheduler(0);
    Thread thread(&readOwnScheduling, &seen, Thread::POLICY_DEFAULT, Thread::PRIORITY_HIGH, 2);
    ASSERT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.priorityClass(), Thread::PRIORITY_HIGH);
    EXPECT_EQ(thread.priorityOffset(), 2);
    EXPECT_EQ(thread.join(nullptr), Thread::RESULT_SUCCESS);
  });
  creator.join();
  // An ASSERT inside the lambda leaves just the lambda, so this stops the test if the batch policy
  // was not in force; an inherited policy could otherwise look right.
  ASSERT_EQ(creatorPolicy, SCHED_BATCH);
  EXPECT_EQ(seen.policy, SCHED_OTHER);
  // On Linux SCHED_OTHER has the single priority 0, so class and offset do not change it, although
  // the object still reports them.
  EXPECT_EQ(seen.priority, Thread::getThreadPriority(SCHED_OTHER, Thread::PRIORITY_HIGH, 2));
}

std::atomic<int> gWritten{0};
// Not atomic, so the test may read it just because the destructor has joined the thread.
int gPlain = 0;

void* writePlain(void*) {
  gPlain = 42;
  gWritten = 1;
  return nullptr;
}

TEST(Thread, DestructorWaitsForTheThreadItMade) {
  gPlain = 0;
  { Thread thread(&writePlain, nullptr); }
  // The join orders the thread's write before this read.
  EXPECT_EQ(gPlain, 42);
  EXPECT_EQ(gWritten.load(), 1);
}

TEST(Thread, AttachAdoptsTheCallingThread) {
  Thread thread;
  const int priorityClass = thread.attach();
  EXPECT_TRUE(thread.isRunning());
  EXPECT_EQ(priorityClass, thread.priorityClass());
  EXPECT_EQ(thread.policy(), Thread::POLICY_DEFAULT);
  EXPECT_EQ(thread.change(Thread::POLICY_DEFAULT, Thread::PRIORITY_NORMAL, 0),
            Thread::RESULT_SUCCESS);
  // Gives the calling thread up without ending it: the test goes on running on it.
  thread.detach();
  EXPECT_FALSE(thread.isRunning());
}

}  // namespace
