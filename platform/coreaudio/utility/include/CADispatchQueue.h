#pragma once
// A serial dispatch queue for plug-in code, and the process's global serial
// queue on which the plug-in runs its deferred work.

#include <dispatch/dispatch.h>

#include <functional>

class CADispatchQueue {
 public:
  explicit CADispatchQueue(const char* name);
  ~CADispatchQueue();
  CADispatchQueue(const CADispatchQueue&) = delete;
  CADispatchQueue& operator=(const CADispatchQueue&) = delete;

  // Made at the first call; lives as long as the process.
  static CADispatchQueue& GetGlobalSerialQueue();

  // Runs the work on the queue; inDoSync waits for it to have run.
  void Dispatch(bool inDoSync, std::function<void()> inWork);
  dispatch_queue_t GetDispatchQueue() const { return mQueue; }

 private:
  dispatch_queue_t mQueue;
};
