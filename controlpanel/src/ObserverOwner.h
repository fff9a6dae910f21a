#pragma once
// The owner fields of an observer, read and changed under the observer's own
// lock: an event in progress on the plug-in's thread ends before clearing
// them returns, so no event reaches an owner that has let the observer go.

#include <mutex>
#include <optional>

template <class Fields>
class ObserverOwner {
 public:
  void Set(std::optional<Fields> fields) {
    std::lock_guard lock(lock_);
    fields_ = fields;
  }
  // Runs call with the fields while they are set; false when none are.
  template <class Call>
  bool With(Call&& call) {
    std::lock_guard lock(lock_);
    if (!fields_) return false;
    call(*fields_);
    return true;
  }

 private:
  std::mutex lock_;
  std::optional<Fields> fields_;
};
