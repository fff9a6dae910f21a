#pragma once
// An observer list in registration order; the observers are not owned.
// Observers may register or unregister, themselves or others, while a
// notification runs: the walk goes over the list as it was when the
// notification began and passes over every entry removed since.

#include <algorithm>
#include <vector>

template <class T>
class TNotificationContainer {
 public:
  TNotificationContainer() = default;
  TNotificationContainer(const TNotificationContainer&) = delete;
  TNotificationContainer& operator=(const TNotificationContainer&) = delete;

  // False for null or an observer already there.
  virtual bool registerNotification(T* observer) {
    if (observer == nullptr || contains(observer)) return false;
    observers_.push_back(observer);
    return true;
  }
  // Removes the first occurrence; false for null or one not there.
  virtual bool unregisterNotification(T* observer) {
    if (observer == nullptr) return false;
    const auto found = std::find(observers_.begin(), observers_.end(), observer);
    if (found == observers_.end()) return false;
    observers_.erase(found);
    return true;
  }
  virtual ~TNotificationContainer() = default;

 protected:
  template <class Call>
  void notifyEach(Call&& call) {
    const std::vector<T*> snapshot = observers_;
    for (T* observer : snapshot) {
      if (observer != nullptr && contains(observer)) call(observer);
    }
  }

 private:
  bool contains(T* observer) const {
    return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  std::vector<T*> observers_;
};
