#pragma once
// A registered matching or interest notification. remove() disables it and
// returns once no call of its handler is in progress on another thread (a
// handler may remove its own notifier); it drops the registration's
// reference.

#include <libkern/c++/OSObject.h>

#include <atomic>
#include <mutex>

namespace platform::kernel {
class NotifierCall;
}

class IONotifier : public OSObject {
  OSDeclareDefaultStructors(IONotifier)

 public:
  virtual void remove();
  // Answers whether it was enabled.
  virtual bool disable();
  virtual void enable(bool was);

 private:
  friend class platform::kernel::NotifierCall;
  std::atomic<bool> enabled_{true};
  std::atomic<bool> removed_{false};
  std::recursive_mutex calling_;  // held while the handler runs
};
