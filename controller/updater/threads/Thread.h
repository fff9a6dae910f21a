#pragma once
#include <pthread.h>

// A POSIX thread with a scheduling policy and a coarse priority class. The
// priority class spreads over the system policy's range in four steps; the
// offset moves within it.
class Thread {
 public:
  enum _PolicyType { POLICY_FIFO = 0, POLICY_ROUND_ROBIN = 1, POLICY_DEFAULT = 2 };
  enum _PriorityType {
    PRIORITY_LOWEST = 1,
    PRIORITY_LOW = 2,
    PRIORITY_NORMAL = 3,
    PRIORITY_HIGH = 4,
    PRIORITY_HIGHEST = 5
  };
  // Results of the operations below.
  enum Result {
    RESULT_SUCCESS = 1,
    RESULT_FAILURE = 2,
    RESULT_NO_SUCH_THREAD = 3,
    RESULT_INVALID_THREAD = 4,
    RESULT_DEADLOCK = 5,
    RESULT_NOT_RUNNING = 6
  };
  using Entry = void* (*)(void*);

  // Explicit scheduling with the policy's system policy and the priority of
  // class and offset; running tells whether the thread was created.
  Thread(Entry entry, void* argument, int policy, int priorityClass, int offset);
  // Inherits the creator's scheduling, then reads the actual one back.
  Thread(Entry entry, void* argument);
  Thread();
  // A running thread that this object created is waited for, never cancelled:
  // a cancelled thread may still hold a lock.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // For threads written to be cancelled; the engine's threads stop cooperatively.
  int cancel();
  int join(void** value);
  // Adopts the calling thread; returns its priority class.
  int attach();
  void detach();
  int change(int policy, int priorityClass, int offset);
  [[noreturn]] static void exit(void* value);

  bool isRunning() const { return running_; }
  int policy() const { return policy_; }
  int priorityClass() const { return priorityClass_; }
  int priorityOffset() const { return offset_; }

  static int getThreadPolicy(int policy);
  static int getPolicy(int systemPolicy);
  static int getThreadPriority(int systemPolicy, int priorityClass, int offset);
  static int getPriority(int systemPolicy, int priority, int* offset);
  // The same mapping for a given priority range [min, max].
  static int priorityInRange(int min, int max, int priorityClass, int offset);
  static int classInRange(int min, int max, int priority, int* offset);

 private:
  void readBack();

  int policy_ = POLICY_DEFAULT;
  int priorityClass_ = PRIORITY_NORMAL;
  int offset_ = 0;
  bool running_ = false;
  bool created_ = false;  // made by this object, so it is ours to join
  pthread_t handle_{};
};
