#pragma once
// One call of a notifier's handler: made only while the notifier is
// enabled, and waited for by its removal.

#include <IOKit/IONotifier.h>

namespace platform::kernel {

class NotifierCall {
 public:
  explicit NotifierCall(IONotifier* notifier) : notifier_(notifier) { notifier_->calling_.lock(); }
  ~NotifierCall() { notifier_->calling_.unlock(); }
  NotifierCall(const NotifierCall&) = delete;
  NotifierCall& operator=(const NotifierCall&) = delete;

  bool enabled() const { return notifier_->enabled_.load() && !notifier_->removed_.load(); }

 private:
  IONotifier* notifier_;
};

}  // namespace platform::kernel
