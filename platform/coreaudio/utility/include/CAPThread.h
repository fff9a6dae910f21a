#pragma once
// A thread for plug-in code: an entry function and its argument, a name,
// and either a fixed priority or real-time constraints (in host-time ticks),
// given to the platform's thread policies when it starts.

#include <MacTypes.h>

#include <string>
#include <thread>

class CAPThread {
 public:
  typedef void* (*ThreadRoutine)(void* inParameter);

  // A thread of fixed priority (Mach 0 to 127).
  CAPThread(ThreadRoutine inRoutine, void* inParameter, UInt32 inPriority, const char* inName);
  // A real-time thread: inComputation ticks of work in every inPeriod,
  // done within inConstraint of its start.
  CAPThread(ThreadRoutine inRoutine, void* inParameter, UInt32 inPeriod, UInt32 inComputation,
            UInt32 inConstraint, bool inIsPreemptible, const char* inName);
  // Waits for the routine to end.
  ~CAPThread();
  CAPThread(const CAPThread&) = delete;
  CAPThread& operator=(const CAPThread&) = delete;

  void Start();
  bool IsRunning() const { return mThread.joinable(); }
  bool IsCurrentThread() const { return std::this_thread::get_id() == mThread.get_id(); }
  bool IsTimeConstraint() const { return mTimeConstraint; }
  const char* GetName() const { return mName.c_str(); }

 private:
  void ApplyPolicy() const;

  ThreadRoutine mRoutine;
  void* mParameter;
  std::string mName;
  UInt32 mPriority = 0;
  bool mTimeConstraint = false;
  UInt32 mPeriod = 0;
  UInt32 mComputation = 0;
  UInt32 mConstraint = 0;
  bool mIsPreemptible = true;
  std::thread mThread;
};
