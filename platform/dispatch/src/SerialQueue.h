#pragma once
// The queue behind a dispatch_queue_t: a list of work items and the one
// thread that runs them. The thread shares the list, so the queue may be
// destroyed from one of its own work items.

#include <dispatch/dispatch.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace platform::dispatch {

class SerialQueue {
 public:
  explicit SerialQueue(const char* label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(void* context, dispatch_function_t work);
  void sync(void* context, dispatch_function_t work);
  void retain() { references_.fetch_add(1, std::memory_order_relaxed); }
  // True when that was the last reference.
  bool release() { return references_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  const char* label() const { return label_.c_str(); }

 private:
  struct Items {
    std::mutex lock;               // guards the list and the flag
    std::condition_variable wake;  // an item queued, or stopping
    std::deque<std::pair<void*, dispatch_function_t>> list;
    bool stopping = false;
  };

  static void run(const std::shared_ptr<Items>& items);
  bool onQueueThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  const std::string label_;
  std::atomic<long> references_{1};
  std::shared_ptr<Items> items_;
  std::thread thread_;
};

}  // namespace platform::dispatch
