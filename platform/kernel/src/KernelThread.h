#pragma once
// One kernel thread that runs queued work items in order. Items are owned by
// their callers; an item is queued at most once at a time. All waits go
// through the platform clock, so the thread counts as a waiter there.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::kernel {

class KernelThread {
 public:
  class Item {
   public:
    virtual ~Item() = default;
    virtual void run() = 0;

   private:
    friend class KernelThread;
    bool queued_ = false;
  };

  KernelThread();
  ~KernelThread();
  KernelThread(const KernelThread&) = delete;
  KernelThread& operator=(const KernelThread&) = delete;

  // False when the item was already queued.
  bool post(Item* item);
  // True when a queued item was taken off the queue.
  bool remove(Item* item);
  // Returns once the item is neither queued nor running (at once on this thread).
  void waitFor(const Item* item);
  // Returns once the queue is empty and nothing runs.
  void drain();
  // drain(), except on this thread, where it cannot wait for itself.
  void drainUnlessOnThread() {
    if (!onThread()) drain();
  }
  bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Item*> queue_;
  const Item* running_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform::kernel
