#pragma once
// A bulk library's device list changed.

class IBulkNotification {
 public:
  virtual void notifyBulkDevConnectionChanged() = 0;

 protected:
  ~IBulkNotification() = default;
};
